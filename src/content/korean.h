// Korean particles that take their form from the word before them.
#pragma once

#include <string>
#include <string_view>

namespace boralmi {

// A particle with two forms: one after a final consonant, one after a vowel.
// 입니다 ("is") and 씩 ("each") have a single form and are simply written
// directly behind their word ("15,000원입니다", "1,600원씩").
struct Particle {
  std::string_view after_consonant;
  std::string_view after_vowel;
  std::string_view both;  // for a word whose last sound cannot be told, e.g. "은(는)"
  bool rieul_as_vowel;    // a final ㄹ takes the vowel form (으로/로 only)
};

namespace particle {
inline constexpr Particle TOPIC{"은", "는", "은(는)", false};
inline constexpr Particle SUBJECT{"이", "가", "이(가)", false};
inline constexpr Particle OBJECT{"을", "를", "을(를)", false};
inline constexpr Particle WITH{"과", "와", "과(와)", false};
inline constexpr Particle TOWARD{"으로", "로", "(으)로", true};
}  // namespace particle

// `word` with the particle's form written directly behind it: "사과는",
// "귤로", "1,600원을", "4개를". The form follows the last syllable's final
// consonant; a number (commas allowed) goes by how its end is read aloud
// (3 삼, 7 칠, 10 십, 100 백, 1,000 천, 20,000 이만). A word that ends in
// anything else gets both forms.
std::string attach(std::string_view word, const Particle& particle);

}  // namespace boralmi
