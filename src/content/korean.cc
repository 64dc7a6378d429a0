#include "content/korean.h"

#include <array>

namespace boralmi {

namespace {

enum class Sound { kVowel, kConsonant, kRieul, kUnknown };

constexpr char32_t kFirstSyllable = 0xAC00;  // 가
constexpr char32_t kLastSyllable = 0xD7A3;   // 힣
constexpr int kFinals = 28;                  // final consonants per syllable block, "none" included
constexpr int kFinalRieul = 8;               // ㄹ

// How a last digit 0..9 is read: 영 일 이 삼 사 오 육 칠 팔 구.
constexpr std::array<Sound, 10> kDigitSounds{
    Sound::kConsonant, Sound::kRieul,     Sound::kVowel, Sound::kConsonant, Sound::kVowel,
    Sound::kVowel,     Sound::kConsonant, Sound::kRieul, Sound::kRieul,     Sound::kVowel};

// The last place word of a number with this many zeros at its end (at least
// one): 십 백 천, then 만 up to 10^7, 억 up to 10^11, 조 up to 10^15, 경 beyond.
Sound place_sound(int zeros) {
  if (zeros >= 16) return Sound::kConsonant;  // 경
  if (zeros >= 12) return Sound::kVowel;      // 조
  return Sound::kConsonant;                   // 십 백 천 만 억
}

// The last code point of UTF-8 text, or 0 for empty or malformed text.
char32_t last_code_point(std::string_view text) {
  size_t start = text.size();
  while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) --start;
  if (start == 0) return 0;
  --start;
  const std::string_view tail = text.substr(start);
  const auto byte = [&tail](size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(tail[i])); };
  if (tail.size() == 1 && byte(0) < 0x80) return byte(0);
  if (tail.size() == 3 && (byte(0) & 0xF0) == 0xE0) {
    return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
  }
  return 0;  // two- and four-byte sequences end no word this game writes
}

// The sound a number at the end of `word` (commas allowed) ends in, read the
// Sino-Korean way: by its last digit, or by the place word of its last
// non-zero digit when it ends in zeros.
Sound number_sound(std::string_view word) {
  int zeros = 0;
  for (size_t i = word.size(); i > 0; --i) {
    const char c = word[i - 1];
    if (c == ',') continue;
    if (c == '0') {
      ++zeros;
      continue;
    }
    if (c < '1' || c > '9') break;
    return zeros == 0 ? kDigitSounds[static_cast<size_t>(c - '0')] : place_sound(zeros);
  }
  return kDigitSounds[0];  // only zeros: 영
}

Sound last_sound(std::string_view word) {
  const char32_t last = last_code_point(word);
  if (last >= '0' && last <= '9') return number_sound(word);
  if (last < kFirstSyllable || last > kLastSyllable) return Sound::kUnknown;
  const int final_consonant = static_cast<int>(last - kFirstSyllable) % kFinals;
  if (final_consonant == 0) return Sound::kVowel;
  return final_consonant == kFinalRieul ? Sound::kRieul : Sound::kConsonant;
}

}  // namespace

std::string attach(std::string_view word, const Particle& particle) {
  std::string_view form;
  switch (last_sound(word)) {
    case Sound::kVowel:
      form = particle.after_vowel;
      break;
    case Sound::kRieul:
      form = particle.rieul_as_vowel ? particle.after_vowel : particle.after_consonant;
      break;
    case Sound::kConsonant:
      form = particle.after_consonant;
      break;
    case Sound::kUnknown:
      form = particle.both;
      break;
  }
  std::string text(word);
  text += form;
  return text;
}

}  // namespace boralmi
