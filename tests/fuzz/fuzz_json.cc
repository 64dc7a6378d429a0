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
#include <vector>

#include "fuzz/json_reader.h"
#include "web/json.h"
#include "web/web_dom_overlay.h"

namespace {

using boralmi::json::Value;
using Kind = boralmi::json::Value::Kind;

[[noreturn]] void fail(const std::string& what, const std::string& text) {
  std::fprintf(stderr, "json: %s\n  in %s\n", what.c_str(), text.c_str());
  std::abort();
}

boralmi::json::Value parsed_ascii(const std::string& text) {
  if (const std::string bad = boralmi::json::ascii_violation(text); !bad.empty())
    fail("not plain ASCII: " + bad, text);
  auto v = boralmi::json::parse(text);
  if (!v) fail("does not parse", text);
  return *v;
}

void expect_string(const Value& v, const std::string& input, const std::string& text) {
  if (v.kind != Kind::kString || v.text != boralmi::json::utf8_repaired(input))
    fail("a string reads back changed", text);
}

void expect_strings(const Value& v, const std::vector<std::string>& inputs, const std::string& text) {
  if (v.kind != Kind::kArray || v.items.size() != inputs.size())
    fail("a string list reads back changed", text);
  for (size_t i = 0; i < inputs.size(); ++i) expect_string(v.items[i], inputs[i], text);
}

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
  if (v.kind != Kind::kArray || v.items.size() != 2) fail("the array reads back changed", text);
  expect_string(v.items[0], input, text);
  const Value& n = v.items[1];
  if (std::isfinite(number) ? n.kind != Kind::kNumber || n.number != number : n.kind != Kind::kNull) {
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
  p.texts = {{"title", in.ConsumeRandomLengthString(20)}};

  const std::string text = boralmi::encode_payload(p);
  const Value v = parsed_ascii(text);
  // The seventeen members the page has always read in their places, then those added since.
  static const char* kNames[] = {"menuVisible",     "hudVisible",    "modalVisible", "blockPointer",
                                 "leftLines",       "rightLines",    "centerLine",   "contentBlocks",
                                 "toastText",       "modalKicker",   "modalTitle",   "modalBody",
                                 "modalLines",      "primaryAction", "primaryLabel", "secondaryAction",
                                 "secondaryLabel",  "screenWidth",   "screenHeight", "restMs",
                                 "modalKickerText", "texts"};
  if (v.kind != Kind::kObject || v.names.size() != std::size(kNames))
    fail("the payload has other members", text);
  for (size_t i = 0; i < std::size(kNames); ++i) {
    if (v.names[i] != kNames[i])
      fail(std::string("member ") + std::to_string(i) + " is not " + kNames[i], text);
  }
  const auto& m = v.items;
  const bool flags[] = {p.menuVisible, p.hudVisible, p.modalVisible, p.blockPointer};
  for (size_t i = 0; i < 4; ++i) {
    if (m[i].kind != Kind::kBool || m[i].boolean != flags[i]) fail("a flag reads back changed", text);
  }
  const int numbers[] = {p.screenWidth, p.screenHeight, p.restMs};
  for (size_t i = 0; i < 3; ++i) {
    if (m[17 + i].kind != Kind::kNumber || m[17 + i].number != numbers[i]) fail("a number changed", text);
  }
  expect_string(m[20], p.modalKickerText, text);
  if (m[21].kind != Kind::kObject || m[21].names != std::vector<std::string>{"title"})
    fail("the page's texts changed", text);
  expect_string(m[21].items[0], p.texts[0].second, text);
  expect_strings(m[4], p.leftLines, text);
  expect_strings(m[5], p.rightLines, text);
  expect_string(m[6], p.centerLine, text);
  const Value& blocks = m[7];
  if (blocks.kind != Kind::kArray || blocks.items.size() != p.contentBlocks.size())
    fail("blocks changed", text);
  for (size_t i = 0; i < p.contentBlocks.size(); ++i) {
    const auto& b = p.contentBlocks[i];
    const auto& got = blocks.items[i].items;
    if (got.size() != (b.option >= 0 ? 10u : 9u)) fail("a block has other members", text);
    const int numbers[] = {b.x, b.y, b.w, b.h};
    for (size_t k = 0; k < 4; ++k) {
      if (got[k].kind != Kind::kNumber || got[k].number != numbers[k]) fail("a block's box changed", text);
    }
    expect_string(got[4], b.text, text);
    expect_string(got[8], b.role, text);
    if (b.option >= 0 && (got[9].kind != Kind::kNumber || got[9].number != b.option))
      fail("a block's option changed", text);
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
