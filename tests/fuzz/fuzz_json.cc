// The JSON writer and the page payload encoder on any bytes and numbers.
// Held: the text is plain printable ASCII, parses as JSON, and every string
// reads back as the input with each ill-formed UTF-8 byte as U+FFFD; numbers
// read back to the same double (non-finite ones as null); payload members
// keep their names and order.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/json_text.h"
#include "shared/json.h"
#include "web/web_dom_overlay.h"

namespace {

using Value = boralmi::JsonValue;

[[noreturn]] void fail(const std::string& what, const std::string& text) {
  std::fprintf(stderr, "json: %s\n  in %s\n", what.c_str(), text.c_str());
  std::abort();
}

// Length of the well-formed UTF-8 sequence at `s[i]`, or 0.
size_t utf8_sequence(std::string_view s, size_t i) {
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

// The repair the writer promises: each byte that starts no well-formed
// sequence becomes U+FFFD.
std::string utf8_repaired(std::string_view s) {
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

Value parsed_ascii(const std::string& text) {
  if (const std::string bad = boralmi::ascii_violation(text); !bad.empty())
    fail("not plain ASCII: " + bad, text);
  auto v = boralmi::parse_json(text);
  if (!v) fail("does not parse", text);
  return *v;
}

void expect_string(const Value& v, const std::string& input, const std::string& text) {
  if (!v.is_string() || v.get_ref<const std::string&>() != utf8_repaired(input))
    fail("a string reads back changed", text);
}

void expect_strings(const Value& v, const std::vector<std::string>& inputs, const std::string& text) {
  if (!v.is_array() || v.size() != inputs.size()) fail("a string list reads back changed", text);
  for (size_t i = 0; i < inputs.size(); ++i) expect_string(v[i], inputs[i], text);
}

// The number `v` holds, whichever of JSON's number kinds the parser gave it.
bool same_number(const Value& v, double expected) { return v.is_number() && v.get<double>() == expected; }

std::vector<std::string> strings(FuzzedDataProvider& in) {
  std::vector<std::string> out(in.ConsumeIntegralInRange<size_t>(0, 3));
  for (auto& s : out) s = in.ConsumeRandomLengthString(40);
  return out;
}

void check_writer(FuzzedDataProvider& in) {
  const std::string input = in.ConsumeRandomLengthString(256);
  const double number = in.ConsumeFloatingPoint<double>();
  boralmi::JsonWriter w;
  w.begin_array().string(input).number(number).end_array();
  const std::string& text = w.text();
  const Value v = parsed_ascii(text);
  if (!v.is_array() || v.size() != 2) fail("the array reads back changed", text);
  expect_string(v[0], input, text);
  const Value& n = v[1];
  if (std::isfinite(number) ? !same_number(n, number) : !n.is_null()) {
    fail("the number reads back changed", text);
  }
  // The short escapes are used where they apply, and \u escapes are lowercase.
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '\\') continue;
    ++at;  // the escaped character
    if (text[at] != 'u') continue;
    const std::string hex = text.substr(at + 1, 4);
    if (hex.find_first_of("ABCDEF") != std::string::npos) fail("an uppercase \\u escape", text);
    const unsigned code = static_cast<unsigned>(std::stoul(hex, nullptr, 16));
    if (code == '\n' || code == '\r' || code == '\t' || code == '\b' || code == '\f' || code == '"' ||
        code == '\\') {
      fail("a \\u escape where a short one applies", text);
    }
  }
}

void check_payload(FuzzedDataProvider& in) {
  boralmi::Payload p;
  p.menuVisible = in.ConsumeBool();
  p.hudVisible = in.ConsumeBool();
  p.modalVisible = in.ConsumeBool();
  p.blockPointer = in.ConsumeBool();
  p.leftLines = strings(in);
  p.rightLines = strings(in);
  p.centerLine = in.ConsumeRandomLengthString(40);
  p.contentBlocks.resize(in.ConsumeIntegralInRange<size_t>(0, 2));
  for (auto& b : p.contentBlocks) {
    b.x = in.ConsumeIntegral<int>();
    b.y = in.ConsumeIntegral<int>();
    b.w = in.ConsumeIntegral<int>();
    b.h = in.ConsumeIntegral<int>();
    b.text = in.ConsumeRandomLengthString(60);
    b.style = {{"fontSize", in.ConsumeIntegral<int>()},
               {"lineHeight", in.ConsumeFloatingPoint<double>()},
               {"color", boralmi::_css_color(std::vector<int>{in.ConsumeIntegralInRange(0, 255),
                                                              in.ConsumeIntegralInRange(0, 255),
                                                              in.ConsumeIntegralInRange(0, 255)})}};
    b.role = in.ConsumeRandomLengthString(10);
    b.option = in.ConsumeIntegralInRange(-1, 9);
  }
  std::string* texts[] = {&p.toastText,     &p.modalKicker,  &p.modalTitle,      &p.modalBody,
                          &p.primaryAction, &p.primaryLabel, &p.secondaryAction, &p.secondaryLabel};
  for (std::string* t : texts) *t = in.ConsumeRandomLengthString(40);
  p.modalLines = strings(in);
  p.screenWidth = in.ConsumeIntegral<int>();
  p.screenHeight = in.ConsumeIntegral<int>();
  p.restMs = in.ConsumeIntegral<int>();
  p.modalKickerText = in.ConsumeRandomLengthString(40);
  p.modalTitleText = in.ConsumeRandomLengthString(40);
  p.texts = {{"title", in.ConsumeRandomLengthString(20)}};

  const std::string text = boralmi::encode_payload(p);
  const Value v = parsed_ascii(text);
  // The payload's members in their places, those the payload carries: the
  // seventeen the page has always read, then those added since.
  std::vector<std::string_view> names;
  for (const boralmi::PayloadMember& member : boralmi::PAYLOAD_MEMBERS) {
    if (member.carried == nullptr || member.carried(p)) names.push_back(member.name);
  }
  // The checks below read the members by their places: these 27.
  if (names.size() != 27) fail("the payload carries other members", text);
  if (!v.is_object() || v.size() != names.size()) fail("the payload has other members", text);
  std::vector<Value> m;  // the members' values, in the text's order
  for (const auto& [name, value] : v.items()) {
    const size_t i = m.size();
    if (name != names[i]) fail("member " + std::to_string(i) + " is not " + std::string(names[i]), text);
    m.push_back(value);
  }
  const bool flags[] = {p.menuVisible, p.hudVisible, p.modalVisible, p.blockPointer};
  for (size_t i = 0; i < 4; ++i) {
    if (m[i] != Value(flags[i])) fail("a flag reads back changed", text);
  }
  const int numbers[] = {p.screenWidth, p.screenHeight, p.restMs};
  for (size_t i = 0; i < 3; ++i) {
    if (!same_number(m[17 + i], numbers[i])) fail("a number changed", text);
  }
  expect_string(m[20], p.modalKickerText, text);
  expect_string(m[21], p.modalTitleText, text);
  const Value& page_texts = m[26];
  if (!page_texts.is_object() || page_texts.size() != 1 || !page_texts.contains("title"))
    fail("the page's texts changed", text);
  expect_string(page_texts["title"], p.texts[0].second, text);
  expect_strings(m[4], p.leftLines, text);
  expect_strings(m[5], p.rightLines, text);
  expect_string(m[6], p.centerLine, text);
  const Value& blocks = m[7];
  if (!blocks.is_array() || blocks.size() != p.contentBlocks.size()) fail("blocks changed", text);
  for (size_t i = 0; i < p.contentBlocks.size(); ++i) {
    const auto& b = p.contentBlocks[i];
    if (!blocks[i].is_object() || blocks[i].size() != (b.option >= 0 ? 10u : 9u))
      fail("a block has other members", text);
    std::vector<Value> got;  // the block's members, in the text's order
    for (const auto& member : blocks[i].items()) got.push_back(member.value());
    const int box[] = {b.x, b.y, b.w, b.h};
    for (size_t k = 0; k < 4; ++k) {
      if (!same_number(got[k], box[k])) fail("a block's box changed", text);
    }
    expect_string(got[4], b.text, text);
    expect_string(got[8], b.role, text);
    if (b.option >= 0 && !same_number(got[9], b.option)) fail("a block's option changed", text);
  }
  for (size_t i = 0; i < 8; ++i) expect_string(m[8 + i + (i >= 4 ? 1 : 0)], *texts[i], text);
  expect_strings(m[12], p.modalLines, text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  if (in.ConsumeBool()) {
    check_writer(in);
  } else {
    check_payload(in);
  }
  return 0;
}
