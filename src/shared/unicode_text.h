// What names need of Unicode, without a library: UTF-8 decoded and encoded,
// text brought to Normalization Form C, and the characters that cannot be seen
// (so that two names that look the same are the same name). The data come from
// src/shared/unicode_tables.cc (Unicode unicode_tables::version()).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace boralmi {

// The code points of `text`; nothing when it is not well-formed UTF-8
// (overlong forms, surrogates and values past U+10FFFF included).
std::optional<std::u32string> decode_utf8(std::string_view text);
// `text` in UTF-8; every value must be a code point other than a surrogate.
std::string encode_utf8(std::u32string_view text);

// `text` in Normalization Form C (canonical decomposition, canonical order,
// canonical composition); text that is not UTF-8 comes back as it is.
std::string to_nfc(std::string_view text);

// Whether a name may not hold `c`: a format character (general category Cf:
// the soft hyphen, zero-width spaces and joiners, bidirectional marks, the
// byte-order mark), a control character, the line and paragraph separators, or
// one of Unicode's other default-ignorable characters (the Hangul fillers, the
// combining grapheme joiner, the variation selectors).
bool refused_in_name(char32_t c);

}  // namespace boralmi
