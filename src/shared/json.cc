#include "shared/json.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace boralmi {
namespace {

// Length of the well-formed UTF-8 sequence at text[i] with its code point in
// `cp`, or 0 when the byte there starts none (overlong forms, surrogates and
// values above U+10FFFF are not well-formed).
size_t decode_utf8(std::string_view text, size_t i, char32_t& cp) {
  const auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) {
    cp = lead;
    return 1;
  }
  size_t length = 0;
  unsigned char low = 0x80, high = 0xbf;  // allowed range of the second byte
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    cp = lead & 0x1fu;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    cp = lead & 0x0fu;
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    cp = lead & 0x07u;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    const unsigned char b = byte(i + k);
    const unsigned char lo = k == 1 ? low : 0x80, hi = k == 1 ? high : 0xbf;
    if (b < lo || b > hi) return 0;
    cp = (cp << 6) | (b & 0x3fu);
  }
  return length;
}

void append_u_escape(std::string& out, unsigned unit) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "\\u%04x", unit & 0xffffu);
  out += buf;
}

// The characters JSON writes with a short escape.
struct ShortEscape {
  char32_t cp;
  std::string_view text;
};
constexpr ShortEscape kShortEscapes[] = {{'"', "\\\""}, {'\\', "\\\\"}, {'\n', "\\n"}, {'\r', "\\r"},
                                         {'\t', "\\t"}, {'\b', "\\b"},  {'\f', "\\f"}};

void append_escaped(std::string& out, char32_t cp) {
  for (const ShortEscape& e : kShortEscapes) {
    if (e.cp == cp) {
      out += e.text;
      return;
    }
  }
  if (cp >= 0x20 && cp < 0x7f) {
    out += static_cast<char>(cp);
  } else if (cp <= 0xffff) {
    append_u_escape(out, static_cast<unsigned>(cp));
  } else {
    const auto v = static_cast<unsigned>(cp - 0x10000);
    append_u_escape(out, 0xd800 + (v >> 10));
    append_u_escape(out, 0xdc00 + (v & 0x3ff));
  }
}

}  // namespace

std::optional<nlohmann::json> read_json(std::string_view text) {
  nlohmann::json value = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

std::string js_number_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (value == 0) return "0";
  const std::string sign = value < 0 ? "-" : "";
  if (std::isinf(value)) return sign + "Infinity";
  // Shortest round-trip digits in the form d[.ddd]e±XX.
  // (The browser build's C++ library has no floating-point to_chars, so the
  // shortest precision that reads back exactly is searched with snprintf.)
  char buf[40];
  int length = 0;
  for (int precision = 0; precision <= 17; ++precision) {
    length = std::snprintf(buf, sizeof buf, "%.*e", precision, std::fabs(value));
    if (std::strtod(buf, nullptr) == std::fabs(value)) break;
  }
  const std::string_view sci(buf, static_cast<size_t>(length));
  const size_t e = sci.find('e');
  std::string digits(1, sci[0]);
  if (e > 1) digits += sci.substr(2, e - 2);
  const int exponent = std::atoi(std::string(sci.substr(e + 1)).c_str());
  // The value is 0.digits x 10^n, as in ECMAScript's Number::toString.
  const int k = static_cast<int>(digits.size());
  const int n = exponent + 1;
  if (k <= n && n <= 21) return sign + digits + std::string(static_cast<size_t>(n - k), '0');
  if (0 < n && n <= 21) {
    return sign + digits.substr(0, static_cast<size_t>(n)) + "." + digits.substr(static_cast<size_t>(n));
  }
  if (-6 < n && n <= 0) return sign + "0." + std::string(static_cast<size_t>(-n), '0') + digits;
  std::string out = sign + digits.substr(0, 1);
  if (k > 1) out += "." + digits.substr(1);
  return out + (n - 1 < 0 ? "e-" : "e+") + std::to_string(std::abs(n - 1));
}

bool JsonWriter::broken(size_t depth) const {
  return layout_.broken_levels > 0 && depth < static_cast<size_t>(layout_.broken_levels);
}

void JsonWriter::break_line(size_t depth) {
  out_ += '\n';
  out_.append(2 * depth, ' ');
}

void JsonWriter::begin_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (has_element_.empty()) return;
  const size_t depth = has_element_.size() - 1;  // of the object or array this value is in
  if (has_element_.back()) out_ += broken(depth) ? "," : ", ";
  if (broken(depth)) break_line(depth + 1);
  has_element_.back() = true;
}

void JsonWriter::begin_nested(char bracket) {
  begin_value();
  out_ += bracket;
  has_element_.push_back(false);
}

void JsonWriter::end_nested(char bracket) {
  const size_t depth = has_element_.size() - 1;
  if (has_element_.back() && broken(depth)) break_line(depth);
  out_ += bracket;
  has_element_.pop_back();
}

JsonWriter& JsonWriter::begin_object() {
  begin_nested('{');
  return *this;
}

JsonWriter& JsonWriter::end_object() {
  end_nested('}');
  return *this;
}

JsonWriter& JsonWriter::begin_array() {
  begin_nested('[');
  return *this;
}

JsonWriter& JsonWriter::end_array() {
  end_nested(']');
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
  string(name);
  out_ += ": ";
  after_key_ = true;
  return *this;
}

JsonWriter& JsonWriter::string(std::string_view text) {
  begin_value();
  out_ += '"';
  for (size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    const size_t length = decode_utf8(text, i, cp);
    if (length == 0) {
      if (layout_.ascii) {
        append_u_escape(out_, 0xfffd);
      } else {
        out_ += "\xef\xbf\xbd";  // U+FFFD
      }
      ++i;
    } else if (cp > 0x7f && !layout_.ascii) {
      out_.append(text.substr(i, length));
      i += length;
    } else {
      append_escaped(out_, cp);
      i += length;
    }
  }
  out_ += '"';
  return *this;
}

JsonWriter& JsonWriter::boolean(bool value) {
  begin_value();
  out_ += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::integer(long long value) {
  begin_value();
  out_ += std::to_string(value);
  return *this;
}

JsonWriter& JsonWriter::number(double value) {
  begin_value();
  out_ += std::isfinite(value) ? js_number_text(value) : "null";
  return *this;
}

JsonWriter& JsonWriter::string_array(const std::vector<std::string>& texts) {
  begin_array();
  for (const std::string& text : texts) string(text);
  return end_array();
}

}  // namespace boralmi
