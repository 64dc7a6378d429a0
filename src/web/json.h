// A writer of compact JSON text in one fixed form: no line breaks, ", " between
// elements, ": " after a member name, and only ASCII (see JsonWriter::string).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace boralmi {

// A number's text as JavaScript's String(n) writes it: the shortest digits that
// read back as the same double; 1 -> "1", 1.5 -> "1.5", 1e21 -> "1e+21",
// 1e-7 -> "1e-7", -0 -> "0", NaN -> "NaN", Infinity -> "Infinity".
std::string js_number_text(double value);

// Builds one JSON text value by value. The caller keeps the nesting right:
// inside an object every value comes after key().
class JsonWriter {
 public:
  JsonWriter& begin_object();
  JsonWriter& end_object();
  JsonWriter& begin_array();
  JsonWriter& end_array();
  JsonWriter& key(std::string_view name);
  // A string in double quotes. The quote, the backslash and \n \r \t \b \f get
  // their short escapes; every other character below U+0020, U+007F and above
  // becomes \uXXXX (lowercase hex; two escapes of a surrogate pair above U+FFFF).
  // `text` is UTF-8; each byte that starts no well-formed sequence becomes \ufffd.
  JsonWriter& string(std::string_view text);
  JsonWriter& boolean(bool value);
  JsonWriter& integer(long long value);
  // As js_number_text; NaN and the infinities, which JSON lacks, as null.
  JsonWriter& number(double value);
  JsonWriter& string_array(const std::vector<std::string>& texts);

  const std::string& text() const { return out_; }

 private:
  void begin_value();

  std::string out_;
  std::vector<bool> has_element_;  // per open object or array
  bool after_key_ = false;
};

}  // namespace boralmi
