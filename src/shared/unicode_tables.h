// The Unicode data that names need, as scripts/make-unicode-tables writes it
// (src/shared/unicode_tables.cc). Every table is sorted by its first code point;
// unicode_text.h reads them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace boralmi::unicode_tables {

// The Unicode version the tables were made from, as "14.0.0".
std::string_view version();
// Each character's canonical decomposition (Hangul syllables aside, which
// decompose by arithmetic): code point | first << 21 | second << 42 | (the pair
// composes to it again under NFC) << 63; second is 0 for a single character.
std::span<const uint64_t> decompositions();
// Runs of characters of one non-zero canonical combining class: first | last << 21 | class << 42.
std::span<const uint64_t> combining_classes();
// Runs of characters a name may not hold (format, control and other invisible
// characters): first | last << 21.
std::span<const uint64_t> refused_in_names();

}  // namespace boralmi::unicode_tables
