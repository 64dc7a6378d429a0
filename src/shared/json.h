// The game's JSON: one writer for every JSON text it makes (the page's state
// payload, the players' files, the move journal, the logs' column
// descriptions), with one rule for strings, and one reader, nlohmann's, for
// every JSON text it reads.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace boralmi {

// `text` as one JSON value, read by nlohmann's reader: nothing unless the whole
// text is one well-formed JSON value in UTF-8. Never throws.
std::optional<nlohmann::json> read_json(std::string_view text);

// A number's text as JavaScript's String(n) writes it: the shortest digits that
// read back as the same double; 1 -> "1", 1.5 -> "1.5", 1e21 -> "1e+21",
// 1e-7 -> "1e-7", -0 -> "0", NaN -> "NaN", Infinity -> "Infinity".
std::string js_number_text(double value);

// How a JsonWriter lays its text out. Either way ", " stands between elements
// on one line and ": " after a member name.
struct JsonLayout {
  // Objects and arrays nested less deep than this (the outermost is at depth
  // 0) put each element on a line of its own, two spaces further in than the
  // line of its bracket, and the closing bracket on a line of its own; empty
  // ones stay "{}" and "[]", deeper ones stay on one line. 0: no line break.
  int broken_levels = 0;
  // Characters above U+007F written as \u escapes, so that the text is plain
  // ASCII; else as their UTF-8, for files that people read.
  bool ascii = true;
};

// Builds one JSON text value by value. The caller keeps the nesting right:
// inside an object every value comes after key().
class JsonWriter {
 public:
  explicit JsonWriter(JsonLayout layout = {}) : layout_(layout) {}

  JsonWriter& begin_object();
  JsonWriter& end_object();
  JsonWriter& begin_array();
  JsonWriter& end_array();
  JsonWriter& key(std::string_view name);
  // A string in double quotes. The quote, the backslash and \n \r \t \b \f get
  // their short escapes; every other character below U+0020, and U+007F,
  // becomes \uXXXX (lowercase hex), and so does every character above with
  // `ascii` (two escapes of a surrogate pair above U+FFFF). `text` is UTF-8;
  // each byte that starts no well-formed sequence stands for U+FFFD.
  JsonWriter& string(std::string_view text);
  JsonWriter& boolean(bool value);
  JsonWriter& integer(long long value);
  // As js_number_text; NaN and the infinities, which JSON lacks, as null.
  JsonWriter& number(double value);
  JsonWriter& string_array(const std::vector<std::string>& texts);

  const std::string& text() const { return out_; }

 private:
  void begin_value();
  void begin_nested(char bracket);
  void end_nested(char bracket);
  // Whether an object or array at `depth` has its elements on lines of their own.
  bool broken(size_t depth) const;
  // A line break and the indent of an element at `depth`.
  void break_line(size_t depth);

  JsonLayout layout_;
  std::string out_;
  std::vector<bool> has_element_;  // per open object or array
  bool after_key_ = false;
};

}  // namespace boralmi
