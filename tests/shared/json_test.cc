/*
 * Checks the JSON text that JsonWriter builds, the number text of js_number_text, and read_json as
 * the way back. The string tests compare fixed tables of input and output first, then go through
 * the Unicode scalar values and through random bytes with the help of a small decoder and encoder
 * defined here. Those two helpers share no code with the writer, so a mistake in its escapes does
 * not cancel itself out on the way back. The later tests cover separators, number edge cases, line
 * layout and the UTF-8 form, and end by reading written text back with nlohmann's types.
 */
#include "shared/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

namespace boralmi {
namespace {

// Uses the default layout, so the string tests built on it see the pure ASCII form; the UTF-8 form
// has a test of its own.
std::string json_string(std::string_view text) { return JsonWriter().string(text).text(); }

bool is_ascii(std::string_view text) {
  for (char c : text) {
    // The cast matters where char is signed: there a byte such as 0xeb is negative and would pass
    // as less than 127.
    if (static_cast<unsigned char>(c) > 127) return false;
  }
  return true;
}

// Inputs that hold a NUL are built with an explicit length, because a plain literal would end at
// the first zero byte.
TEST(JsonString, Escapes) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  } cases[] = {
      {"empty", "", R"("")"},
      {"printable ASCII kept, slash not escaped", " az~/09", R"(" az~/09")"},
      {"quote and backslash", R"(a"b\c)", R"("a\"b\\c")"},
      {"short escapes", "\n\r\t\b\f", R"("\n\r\t\b\f")"},
      {"other controls", std::string("\0\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"DEL", "\x7f", R"("\u007f")"},
      {"Latin-1", "\xc2\xa0\xc3\xa9", R"("\u00a0\u00e9")"},
      {"Korean", "단계 3", R"("\ub2e8\uacc4 3")"},
      {"last of the BMP", "\xef\xbf\xbf", R"("\uffff")"},
      {"surrogate pair", "\xf0\x9f\x98\x80", R"("\ud83d\ude00")"},
      {"first above the BMP", "\xf0\x90\x80\x80", R"("\ud800\udc00")"},
      {"last code point", "\xf4\x8f\xbf\xbf", R"("\udbff\udfff")"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(json_string(c.in), c.out) << c.name;
  }
}

TEST(JsonString, EachInvalidUtf8ByteBecomesReplacementCharacter) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  } cases[] = {
      {"lone continuation", "a\x80z", R"("a\ufffdz")"},
      {"byte never in UTF-8", "\xff\xfe", R"("\ufffd\ufffd")"},
      {"sequence cut by the end", "\xeb\x8b", R"("\ufffd\ufffd")"},
      {"sequence cut by ASCII",
       "\xeb\x8b"
       "a",
       R"("\ufffd\ufffda")"},
      {"sequence cut by a new lead", "\xeb\xeb\x8b\xa8", R"("\ufffd\ub2e8")"},
      {"overlong two bytes", "\xc0\xaf", R"("\ufffd\ufffd")"},
      {"overlong three bytes", "\xe0\x80\xaf", R"("\ufffd\ufffd\ufffd")"},
      {"overlong four bytes", "\xf0\x8f\xbf\xbf", R"("\ufffd\ufffd\ufffd\ufffd")"},
      {"encoded surrogate", "\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},
      {"above U+10FFFF", "\xf4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},
      {"five-byte lead", "\xf8\x88\x80\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd\ufffd")"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(json_string(c.in), c.out) << c.name;
  }
}

// Reads back a string written by JsonWriter::string, joining surrogate pairs.
std::u32string decode_json_string(std::string_view json) {
  std::u32string out;
  // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and so cannot be
  // used in a function that returns one.
  EXPECT_TRUE(json.size() >= 2 && json.front() == '"' && json.back() == '"') << json;
  for (size_t i = 1; i + 1 < json.size(); ++i) {
    if (json[i] != '\\') {
      // One byte is one code point here because both callers assert is_ascii before they decode.
      out += static_cast<char32_t>(json[i]);
      continue;
    }
    const char e = json[++i];
    // The two strings run in parallel: the letter at an index of the first stands for the
    // character at the same index of the second, so n at index 2 gives a line feed.
    const std::string_view simple = "\"\\nrtbf", meaning = "\"\\\n\r\t\b\f";
    if (e != 'u') {
      out += static_cast<char32_t>(meaning[simple.find(e)]);
      continue;
    }
    char32_t unit = static_cast<char32_t>(std::stoul(std::string(json.substr(i + 1, 4)), nullptr, 16));
    // Leaves i on the last hex digit; the loop's own increment then moves to the next character.
    i += 4;
    if (!out.empty() && unit >= 0xdc00 && unit <= 0xdfff && out.back() >= 0xd800 && out.back() <= 0xdbff) {
      unit = 0x10000 + ((out.back() - 0xd800) << 10) + (unit - 0xdc00);
      out.pop_back();
    }
    out += unit;
  }
  return out;
}

// Expects a scalar value and does not check for surrogates. U+B2E8 takes the three-byte branch:
// 0xe0 | 0xb, 0x80 | 0x0b and 0x80 | 0x28 give eb 8b a8.
std::string utf8(char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xc0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xe0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    s += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    s += static_cast<char>(0xf0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    s += static_cast<char>(0x80 | (cp & 0x3f));
  }
  return s;
}

TEST(JsonString, EveryScalarValueRoundTripsAsAscii) {
  for (char32_t cp = 0; cp <= 0x10ffff; ++cp) {
    // Surrogates are not scalar values: encoded as UTF-8 they are invalid and come out as
    // replacement characters, so they could not round trip.
    if (cp >= 0xd800 && cp <= 0xdfff) continue;
    const std::string json = json_string(utf8(cp));
    ASSERT_TRUE(is_ascii(json)) << std::hex << static_cast<unsigned>(cp);
    ASSERT_EQ(decode_json_string(json), std::u32string(1, cp))
        << std::hex << static_cast<unsigned>(cp) << " -> " << json;
  }
}

TEST(JsonString, RandomBytesGiveAsciiThatReadsBackTheSame) {
  const unsigned seed = std::random_device{}();
  // The seed differs from run to run; the trace prints it with a failure so that the same bytes
  // can be made again.
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes(static_cast<size_t>(rng() % 24), '\0');
    for (char& c : bytes) c = static_cast<char>(rng() % 256);
    const std::string json = json_string(bytes);
    ASSERT_TRUE(is_ascii(json));
    // Re-encoding the decoded text must give back the valid parts unchanged.
    const std::u32string decoded = decode_json_string(json);
    std::string again;
    for (char32_t cp : decoded) again += utf8(cp);
    EXPECT_EQ(json_string(again), json);
  }
}

// The rows sit on both sides of the points where JavaScript changes notation: 1e20 is written out
// but 1e21 has an exponent, and 1e-6 is written out but 1e-7 is not. Negative zero loses its sign.
TEST(JsNumberText, AsJavaScriptWritesIt) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double in;
    const char* out;
  } cases[] = {
      {1, "1"},
      {-1, "-1"},
      {1.5, "1.5"},
      {1.25, "1.25"},
      {1.15, "1.15"},
      {0.1 + 0.2, "0.30000000000000004"},
      {800, "800"},
      {0.0, "0"},
      {-0.0, "0"},
      {1e20, "100000000000000000000"},
      {1e21, "1e+21"},
      {1.5e21, "1.5e+21"},
      {123456789.125, "123456789.125"},
      {1e-6, "0.000001"},
      {1.5e-6, "0.0000015"},
      {1e-7, "1e-7"},
      {-2.5e-7, "-2.5e-7"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {std::nan(""), "NaN"},
      {inf, "Infinity"},
      {-inf, "-Infinity"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(js_number_text(c.in), c.out) << c.out;
  }
}

TEST(JsonWriter, SeparatorsNestingAndValues) {
  JsonWriter json;
  json.begin_object();
  json.key("a").begin_array().integer(1).integer(-2).end_array();
  json.key("b").begin_object().end_object();
  json.key("c").begin_array().end_array();
  json.key("d").begin_array().begin_object().key("e").boolean(true).key("f").boolean(false).end_object();
  // Still inside the array of "d", which the line before left open: the comma between the two
  // objects has to come from state the writer keeps between calls.
  json.begin_object().end_object().end_array();
  // JSON has no NaN, so number() writes null where js_number_text gives "NaN".
  json.key("g").number(1.25).key("h").number(std::nan("")).key("i").string_array({"x", "y"});
  json.end_object();
  EXPECT_EQ(json.text(),
            R"({"a": [1, -2], "b": {}, "c": [], "d": [{"e": true, "f": false}, {}], "g": 1.25, "h": null, )"
            R"("i": ["x", "y"]})");
}

// Files that people read keep their characters as UTF-8: the same escapes as
// the payload's below U+0080, and the same one character for a byte that is no UTF-8.
TEST(JsonString, Utf8FormKeepsCharactersAndEscapesTheRest) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  } cases[] = {
      {"Korean and Latin-1 as they are", "단계 \xc3\xa9 \xf0\x9f\x98\x80",
       "\"단계 \xc3\xa9 \xf0\x9f\x98\x80\""},
      {"quote, backslash, short escapes", "\"\\\n\r\t\b\f", R"("\"\\\n\r\t\b\f")"},
      {"other controls and DEL", std::string("\0\x1f\x7f", 3), R"("\u0000\u001f\u007f")"},
      {"a byte that is no UTF-8", "a\xff\xeb\x8b", "\"a\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JsonWriter({.ascii = false}).string(c.in).text(), c.out) << c.name;
  }
}

// Objects and arrays nested less deep than `broken_levels` put an element a
// line; the rest stays on one line, as the players' list and the logs' column
// descriptions have always been written.
TEST(JsonWriter, BrokenLevelsPutAnElementALine) {
  // Takes the writer by value, so a temporary with its own layout can be passed in and the same
  // document is built afresh for each layout.
  const auto list = [](JsonWriter json) {
    json.begin_object().key("players").begin_array();
    json.begin_object().key("id").string("p1").key("code").string("").end_object();
    json.begin_object().key("id").string("p2").end_object();
    json.end_array().key("empty").begin_array().end_array().key("none").begin_object().end_object();
    return json.end_object().text();
  };
  // The outer object is at depth 0 and the players' array at depth 1, so both are broken; the
  // player objects at depth 2 stay on one line. Empty containers stay closed up even at a broken
  // depth.
  EXPECT_EQ(list(JsonWriter({.broken_levels = 2})),
            "{\n"
            "  \"players\": [\n"
            "    {\"id\": \"p1\", \"code\": \"\"},\n"
            "    {\"id\": \"p2\"}\n"
            "  ],\n"
            "  \"empty\": [],\n"
            "  \"none\": {}\n"
            "}");
  EXPECT_EQ(list(JsonWriter({.broken_levels = 1})),
            "{\n"
            "  \"players\": [{\"id\": \"p1\", \"code\": \"\"}, {\"id\": \"p2\"}],\n"
            "  \"empty\": [],\n"
            "  \"none\": {}\n"
            "}");
  EXPECT_EQ(list(JsonWriter()),
            R"({"players": [{"id": "p1", "code": ""}, {"id": "p2"}], "empty": [], "none": {}})");
}

// Whatever the layout and form, nlohmann's reader reads back what was written;
// and it takes one whole JSON value in UTF-8, nothing else.
TEST(ReadJson, ReadsBackEveryFormAndRefusesAllElse) {
  const std::string text = "김영희 \"a\\b\"\n\x7f\xf0\x9f\x98\x80";
  for (const JsonLayout layout : {JsonLayout{}, JsonLayout{.broken_levels = 3, .ascii = false}}) {
    JsonWriter json(layout);
    json.begin_object().key(text).begin_array().string(text).integer(-7).boolean(true).end_array();
    json.key("n").number(1.25).end_object();
    const std::optional<nlohmann::json> read = read_json(json.text());
    ASSERT_TRUE(read.has_value()) << json.text();
    // nlohmann turns a braced list into an object when each element is a pair that starts with a
    // string; the inner list of three becomes an array.
    EXPECT_EQ(*read, (nlohmann::json{{text, {text, -7, true}}, {"n", 1.25}})) << json.text();
  }
  for (const std::string bad : {"", "{", "{\"a\": 1} x", "{\"a\": \"\xff\"}", "{'a': 1}", "[1,]", "nul"}) {
    EXPECT_EQ(read_json(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(read_json(" [1, \"\\u00e9\"]\n"), (nlohmann::json{1, "\xc3\xa9"}));
}

}  // namespace
}  // namespace boralmi
