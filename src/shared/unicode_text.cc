/*
 * Decodes and encodes UTF-8 and brings text to NFC in three passes over a string of code points:
 * full decomposition, sorting of combining marks by class, and recomposition onto the last
 * starter. The character data are sorted tables of packed 64-bit entries, found by binary search
 * on their low 21 bits; only composition scans its table from end to end. Hangul syllables bypass
 * the tables and are computed. The passes depend on their order, since recomposition recognises
 * blocked marks only once they are sorted.
 */
#include "shared/unicode_text.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include "shared/unicode_tables.h"

namespace boralmi {
namespace {

// 21 bits hold any code point, as U+10FFFF is below 2^21 = 0x200000. Three such fields fill bits 0
// to 62, which leaves bit 63 for the composition flag.
constexpr uint64_t kCodeMask = (uint64_t{1} << 21) - 1;

// Hangul syllables decompose and compose by arithmetic (Unicode's chapter 3.12).
constexpr char32_t kSyllableBase = 0xAC00, kLeadBase = 0x1100, kVowelBase = 0x1161, kTrailBase = 0x11A7;
// The 28 trails include "no trail" as index 0, so kTrailBase lies one below the first real
// trailing consonant, U+11A8.
constexpr char32_t kLeadCount = 19, kVowelCount = 21, kTrailCount = 28;
constexpr char32_t kSyllableCount = kLeadCount * kVowelCount * kTrailCount;

char32_t low_code(uint64_t entry) { return static_cast<char32_t>(entry & kCodeMask); }
char32_t mid_code(uint64_t entry) { return static_cast<char32_t>((entry >> 21) & kCodeMask); }
// The mask matters here: without it the flag in bit 63 would end up in the code point.
char32_t high_code(uint64_t entry) { return static_cast<char32_t>((entry >> 42) & kCodeMask); }

// The run of `runs` (first | last << 21 | ...) that holds `c`, if any.
const uint64_t* run_of(std::span<const uint64_t> runs, char32_t c) {
  // The first run that starts after `c`; only the run just before it can hold `c`, provided the
  // runs are sorted and do not overlap.
  const auto after = std::upper_bound(runs.begin(), runs.end(), c,
                                      [](char32_t code, uint64_t run) { return code < low_code(run); });
  if (after == runs.begin()) return nullptr;
  const uint64_t& run = *(after - 1);
  return c <= mid_code(run) ? &run : nullptr;
}

int combining_class(char32_t c) {
  // No character below U+0300 has a non-zero class, so Latin text skips the search.
  if (c < 0x300) return 0;
  const uint64_t* run = run_of(unicode_tables::combining_classes(), c);
  return run ? static_cast<int>(*run >> 42) : 0;
}

const uint64_t* decomposition_of(char32_t c) {
  const std::span<const uint64_t> table = unicode_tables::decompositions();
  const auto found = std::lower_bound(table.begin(), table.end(), c,
                                      [](uint64_t entry, char32_t code) { return low_code(entry) < code; });
  return found != table.end() && low_code(*found) == c ? &*found : nullptr;
}

// Appends the full decomposition of `c`, recursing because a part may itself decompose: U+1EA4
// gives U+00C2 U+0301, then U+0041 U+0302 U+0301.
void decompose(char32_t c, std::u32string& out) {
  if (c >= kSyllableBase && c < kSyllableBase + kSyllableCount) {
    // For U+D55C the index is 10588: lead 10588 / 588 = 18, vowel 4 / 28 = 0, trail 10588 % 28 =
    // 4, giving U+1112 U+1161 U+11AB.
    const char32_t index = c - kSyllableBase;
    out += kLeadBase + index / (kVowelCount * kTrailCount);
    out += kVowelBase + (index % (kVowelCount * kTrailCount)) / kTrailCount;
    if (const char32_t trail = index % kTrailCount; trail != 0) out += kTrailBase + trail;
    return;
  }
  const uint64_t* entry = c < 0xC0 ? nullptr : decomposition_of(c);
  if (entry == nullptr) {
    out += c;
    return;
  }
  decompose(mid_code(*entry), out);
  if (const char32_t second = high_code(*entry); second != 0) decompose(second, out);
}

// The character that `first` and `second` compose to under NFC; 0 for none.
char32_t composed(char32_t first, char32_t second) {
  if (first >= kLeadBase && first < kLeadBase + kLeadCount && second >= kVowelBase &&
      second < kVowelBase + kVowelCount) {
    return kSyllableBase + ((first - kLeadBase) * kVowelCount + (second - kVowelBase)) * kTrailCount;
  }
  // Only a syllable without a trail, at a multiple of 28, can take one; `second` equal to
  // kTrailBase would mean no trail and is left out.
  if (first >= kSyllableBase && first < kSyllableBase + kSyllableCount &&
      (first - kSyllableBase) % kTrailCount == 0 && second > kTrailBase &&
      second < kTrailBase + kTrailCount) {
    return first + (second - kTrailBase);
  }
  // Few pairs compose; a name is short: the table is searched through.
  for (const uint64_t entry : unicode_tables::decompositions()) {
    // The flag keeps out pairs that decompose but must not be composed again under NFC.
    if ((entry >> 63) != 0 && mid_code(entry) == first && high_code(entry) == second) return low_code(entry);
  }
  return 0;
}

}  // namespace

std::optional<std::u32string> decode_utf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned first = byte(at);
    // The leading byte's high bits give the sequence length; 0 marks a continuation byte or
    // another byte that cannot start a sequence.
    const size_t length = first < 0x80           ? 1
                          : (first >> 5) == 0x6  ? 2
                          : (first >> 4) == 0xE  ? 3
                          : (first >> 3) == 0x1E ? 4
                                                 : 0;
    if (length == 0 || at + length > text.size()) return std::nullopt;
    // Keeps the payload bits of the leading byte: 0x1F for length 2, 0x0F for 3, 0x07 for 4.
    char32_t code = length == 1 ? first : first & (0x7Fu >> length);
    for (size_t i = 1; i < length; ++i) {
      if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
      code = (code << 6) | (byte(at + i) & 0x3F);
    }
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // Indexed by length, the smallest value that needs that many bytes. C0 80 decodes to 0, below
    // 0x80, and is refused as overlong.
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) return std::nullopt;
    out += code;
    at += length;
  }
  return out;
}

std::string encode_utf8(std::u32string_view text) {
  std::string out;
  for (const char32_t code : text) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      // U+D55C becomes ED 95 9C: the top 4 bits, then two groups of 6.
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}

std::string to_nfc(std::string_view text) {
  // ASCII is already in NFC, so such text, the empty string included, returns without a table
  // lookup.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return std::string(text);
  }
  const std::optional<std::u32string> codes = decode_utf8(text);
  if (!codes) return std::string(text);

  std::u32string chars;
  for (const char32_t c : *codes) decompose(c, chars);
  // Canonical order: each run of combining marks sorted by class, stably.
  for (size_t at = 0; at < chars.size();) {
    if (combining_class(chars[at]) == 0) {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < chars.size() && combining_class(chars[end]) != 0) ++end;
    // Stability is required: marks of equal class must keep their order, because that order is
    // significant.
    std::stable_sort(chars.begin() + static_cast<std::ptrdiff_t>(at),
                     chars.begin() + static_cast<std::ptrdiff_t>(end),
                     [](char32_t a, char32_t b) { return combining_class(a) < combining_class(b); });
    at = end;
  }
  // Canonical composition: each character joins the last starter unless a
  // character between them of the same or no lower class blocks it.
  std::u32string out;
  // Stays npos until the first starter, so marks at the beginning of the text are copied without
  // being composed.
  size_t starter = std::u32string::npos;
  int last_class = -1;
  for (const char32_t c : chars) {
    const int cls = combining_class(c);
    // A mark may join if the last character kept has a lower class; a starter may join only the
    // starter directly before it, as a Hangul vowel joins its lead.
    if (starter != std::u32string::npos &&
        (last_class < cls || (last_class == 0 && out.size() == starter + 1))) {
      if (const char32_t joined = composed(out[starter], c); joined != 0) {
        // The joined character is not appended and last_class stays as it was, so later marks can
        // join too: a, U+0323, U+0302 becomes U+1EA1, then U+1EAD.
        out[starter] = joined;
        continue;
      }
    }
    if (cls == 0) {
      starter = out.size();
      last_class = 0;
    } else {
      last_class = cls;
    }
    out += c;
  }
  return encode_utf8(out);
}

bool refused_in_name(char32_t c) { return run_of(unicode_tables::refused_in_names(), c) != nullptr; }

}  // namespace boralmi
