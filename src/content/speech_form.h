// The spoken form of the game's texts, for reading them aloud: what a Korean
// voice must be given so that it says a price as a shopper would, built from
// the very texts the screen shows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "content/levels.h"

namespace boralmi {

// A Sino-Korean number as it is read: 0 "영", 11 "십일", 4500 "사천오백",
// 10000 "만", 15000 "만 오천", 1000000 "백만". A space follows each group of
// 만 and 억; a negative number starts with "마이너스 ".
std::string sino_number(long long number);

// A native Korean count as it stands before a counter word: 1 "한", 3 "세",
// 20 "스무", 21 "스물한", 99 "아흔아홉". Outside 1..99 the Sino-Korean number.
std::string native_count(int count);

// The native Korean ordinal before 번째: 1 "첫", 2 "두", 3 "세", 11 "열한",
// 20 "스무" ("첫 번째", "두 번째"). Outside 1..99 the Sino-Korean number.
std::string native_ordinal(int place);

// A screen text as sentences for a voice, one utterance each: numbers read
// in words (prices as "사천오백 원", counts before their counters as "세 개",
// "한 개당", sizes as "십 킬로그램"), Latin key names spelt in Korean ("Esc"
// "이에스시"), line feeds and brackets turned into pauses, and each sentence
// closed by its mark. A line that ends in a comma goes on in the next line's
// sentence.
std::vector<std::string> spoken_sentences(std::string_view screen_text);

// A trial read aloud: the question's sentences, then each option behind its
// ordinal ("첫 번째, 사과." "두 번째, 배.").
std::vector<std::string> question_speech(const Trial& trial);

}  // namespace boralmi
