// A small strict JSON reader for the fuzz targets, written apart from the
// game's writer so that each checks the other; and the UTF-8 repair the writer
// promises (each byte that starts no well-formed sequence becomes U+FFFD).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace boralmi::json {

struct Value {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = Kind::kNull;
  bool boolean = false;
  double number = 0;
  std::string text;                // kString, UTF-8
  std::vector<Value> items;        // kArray; kObject: the member values, in order
  std::vector<std::string> names;  // kObject: the member names, in order
};

// The first byte outside printable ASCII, described; "" when there is none.
inline std::string ascii_violation(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c > 0x7e) return "byte " + std::to_string(c) + " at " + std::to_string(i);
  }
  return "";
}

// Length of the well-formed UTF-8 sequence at `s[i]`, or 0.
inline size_t utf8_sequence(std::string_view s, size_t i) {
  auto at = [&](size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0x100u; };
  auto in = [](unsigned c, unsigned lo, unsigned hi) { return c >= lo && c <= hi; };
  const unsigned b = at(0);
  if (b <= 0x7f) return 1;
  if (in(b, 0xc2, 0xdf)) return in(at(1), 0x80, 0xbf) ? 2 : 0;
  unsigned lo = 0x80, hi = 0xbf;
  size_t n = 0;
  if (b == 0xe0)
    lo = 0xa0, n = 3;
  else if (in(b, 0xe1, 0xec) || in(b, 0xee, 0xef))
    n = 3;
  else if (b == 0xed)
    hi = 0x9f, n = 3;
  else if (b == 0xf0)
    lo = 0x90, n = 4;
  else if (in(b, 0xf1, 0xf3))
    n = 4;
  else if (b == 0xf4)
    hi = 0x8f, n = 4;
  else
    return 0;
  if (!in(at(1), lo, hi)) return 0;
  for (size_t k = 2; k < n; ++k) {
    if (!in(at(k), 0x80, 0xbf)) return 0;
  }
  return n;
}

inline std::string utf8_repaired(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    const size_t n = utf8_sequence(s, i);
    if (n == 0) {
      out += "\xef\xbf\xbd";
      ++i;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
  return out;
}

class Reader {
 public:
  explicit Reader(std::string_view text) : s_(text) {}

  std::optional<Value> document() {
    auto v = value();
    skip_space();
    if (!v || pos_ != s_.size()) return std::nullopt;
    return v;
  }

 private:
  void skip_space() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
      ++pos_;
  }
  bool eat(char c) {
    skip_space();
    if (pos_ < s_.size() && s_[pos_] == c) return ++pos_, true;
    return false;
  }
  bool word(std::string_view w) {
    if (s_.substr(pos_, w.size()) != w) return false;
    pos_ += w.size();
    return true;
  }

  std::optional<Value> value() {
    if (++depth_ > 64) return std::nullopt;
    skip_space();
    Value v;
    if (pos_ >= s_.size()) return std::nullopt;
    const char c = s_[pos_];
    if (c == '{') {
      v.kind = Value::Kind::kObject;
      ++pos_;
      if (!eat('}')) {
        do {
          skip_space();
          auto name = string();
          if (!name || !eat(':')) return std::nullopt;
          auto member = value();
          if (!member) return std::nullopt;
          v.names.push_back(std::move(*name));
          v.items.push_back(std::move(*member));
        } while (eat(','));
        if (!eat('}')) return std::nullopt;
      }
    } else if (c == '[') {
      v.kind = Value::Kind::kArray;
      ++pos_;
      if (!eat(']')) {
        do {
          auto item = value();
          if (!item) return std::nullopt;
          v.items.push_back(std::move(*item));
        } while (eat(','));
        if (!eat(']')) return std::nullopt;
      }
    } else if (c == '"') {
      auto text = string();
      if (!text) return std::nullopt;
      v.kind = Value::Kind::kString;
      v.text = std::move(*text);
    } else if (word("true") || word("false")) {
      v.kind = Value::Kind::kBool;
      v.boolean = c == 't';
    } else if (word("null")) {
      v.kind = Value::Kind::kNull;
    } else {
      auto n = number();
      if (!n) return std::nullopt;
      v.kind = Value::Kind::kNumber;
      v.number = *n;
    }
    --depth_;
    return v;
  }

  // JSON's number grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
  std::optional<double> number() {
    const size_t start = pos_;
    auto digits = [&] {
      const size_t from = pos_;
      while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
      return pos_ > from;
    };
    if (pos_ < s_.size() && s_[pos_] == '-') ++pos_;
    if (pos_ < s_.size() && s_[pos_] == '0') {
      ++pos_;
    } else if (!digits()) {
      return std::nullopt;
    }
    if (pos_ < s_.size() && s_[pos_] == '.' && (++pos_, !digits())) return std::nullopt;
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
      if (!digits()) return std::nullopt;
    }
    return std::strtod(std::string(s_.substr(start, pos_ - start)).c_str(), nullptr);
  }

  std::optional<unsigned> hex4() {
    if (pos_ + 4 > s_.size()) return std::nullopt;
    unsigned v = 0;
    for (int k = 0; k < 4; ++k) {
      const char h = s_[pos_++];
      v <<= 4;
      if (h >= '0' && h <= '9')
        v |= static_cast<unsigned>(h - '0');
      else if (h >= 'a' && h <= 'f')
        v |= static_cast<unsigned>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F')
        v |= static_cast<unsigned>(h - 'A' + 10);
      else
        return std::nullopt;
    }
    return v;
  }

  static void append_utf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xc0 | cp >> 6);
      out += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xe0 | cp >> 12);
      out += static_cast<char>(0x80 | (cp >> 6 & 0x3f));
      out += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
      out += static_cast<char>(0xf0 | cp >> 18);
      out += static_cast<char>(0x80 | (cp >> 12 & 0x3f));
      out += static_cast<char>(0x80 | (cp >> 6 & 0x3f));
      out += static_cast<char>(0x80 | (cp & 0x3f));
    }
  }

  // A string literal; lone surrogates are refused.
  std::optional<std::string> string() {
    if (pos_ >= s_.size() || s_[pos_] != '"') return std::nullopt;
    ++pos_;
    std::string out;
    while (true) {
      if (pos_ >= s_.size()) return std::nullopt;
      const auto c = static_cast<unsigned char>(s_[pos_++]);
      if (c == '"') return out;
      if (c < 0x20) return std::nullopt;
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (pos_ >= s_.size()) return std::nullopt;
      switch (s_[pos_++]) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          auto cp = hex4();
          if (!cp || (*cp >= 0xdc00 && *cp <= 0xdfff)) return std::nullopt;
          if (*cp >= 0xd800 && *cp <= 0xdbff) {
            if (!word("\\u")) return std::nullopt;
            auto low = hex4();
            if (!low || *low < 0xdc00 || *low > 0xdfff) return std::nullopt;
            *cp = 0x10000 + ((*cp - 0xd800) << 10) + (*low - 0xdc00);
          }
          append_utf8(out, *cp);
          break;
        }
        default:
          return std::nullopt;
      }
    }
  }

  std::string_view s_;
  size_t pos_ = 0;
  int depth_ = 0;
};

inline std::optional<Value> parse(std::string_view text) { return Reader(text).document(); }

}  // namespace boralmi::json
