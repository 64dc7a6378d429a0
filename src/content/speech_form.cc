#include "content/speech_form.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>

#include "content/constants.h"
#include "content/goods.h"

namespace boralmi {

namespace {

constexpr std::array<std::string_view, 10> kSinoDigits{"영", "일", "이", "삼", "사",
                                                       "오", "육", "칠", "팔", "구"};
constexpr std::array<std::string_view, 4> kSmallPlaces{"", "십", "백", "천"};
constexpr std::array<std::string_view, 4> kLargePlaces{"", "만", "억", "조"};
constexpr std::array<std::string_view, 10> kNativeOnes{"",     "한",   "두",   "세",   "네",
                                                       "다섯", "여섯", "일곱", "여덟", "아홉"};
constexpr std::array<std::string_view, 10> kNativeTens{"",   "열",   "스물", "서른", "마흔",
                                                       "쉰", "예순", "일흔", "여든", "아흔"};

// The options' ordinals, as a reader counts items aloud.
constexpr std::array<std::string_view, OPTION_COUNT> kOrdinals{"첫 번째", "두 번째", "세 번째", "네 번째"};

// What a number is read with when a word follows it directly. Native counts
// take the counters but those a shopper reads in Sino-Korean ("휴지 30롤" 삼십
// 롤, "달걀 30구" 삼십 구); the rest are read in Sino-Korean. The longest word
// that fits wins, so "3단계" is 삼 단계 and "3단" 세 단.
enum class Reading { kSino, kNative };
struct NumberWord {
  std::string_view written;
  std::string_view spoken;
  Reading reading;
};

const std::vector<NumberWord>& number_words() {
  static const std::vector<NumberWord> words = [] {
    std::vector<NumberWord> list{
        {"원", "원", Reading::kSino},       {"단계", "단계", Reading::kSino},
        {"월", "월", Reading::kSino},       {"일", "일", Reading::kSino},
        {"초", "초", Reading::kSino},       {"분", "분", Reading::kSino},
        {"kg", "킬로그램", Reading::kSino}, {"g", "그램", Reading::kSino},
        {"L", "리터", Reading::kSino},      {"%", "퍼센트", Reading::kSino},
        {"개", "개", Reading::kNative},     {"문제", "문제", Reading::kNative},
        {"판", "판", Reading::kNative},     {"번", "번", Reading::kNative},
        {"롤", "롤", Reading::kSino},       {"구", "구", Reading::kSino},
    };
    for (const Good& good : GOODS) {
      const auto known = [&good](const NumberWord& w) { return w.written == good.counter; };
      if (std::none_of(list.begin(), list.end(), known))
        list.push_back({good.counter, good.counter, Reading::kNative});
    }
    std::stable_sort(list.begin(), list.end(), [](const NumberWord& a, const NumberWord& b) {
      return a.written.size() > b.written.size();
    });
    return list;
  }();
  return words;
}

// Latin words the screens write, as they are said; other Latin letters are
// spelt one by one.
struct LatinWord {
  std::string_view written;
  std::string_view spoken;
};
constexpr std::array<LatinWord, 3> kLatinWords{
    {{"ESC", "이에스시"}, {"Esc", "이에스시"}, {"PDF", "피디에프"}}};
constexpr std::array<std::string_view, 26> kLetterNames{
    "에이", "비", "시", "디", "이", "에프", "지", "에이치", "아이", "제이",   "케이", "엘",   "엠",
    "엔",   "오", "피", "큐", "알", "에스", "티", "유",     "브이", "더블유", "엑스", "와이", "제트"};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether `text` opens with a Hangul syllable (U+AC00..U+D7A3, three bytes led by 0xEA..0xED).
bool starts_with_syllable(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text.empty() ? 0 : text[0]);
  return lead >= 0xEA && lead <= 0xED;
}
bool is_latin(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// The digits of a number written with thousands commas and perhaps a decimal
// point, from `text`'s start: "4,500원" gives "4,500".
std::string_view number_at(std::string_view text) {
  size_t end = 0;
  while (end < text.size() &&
         (is_digit(text[end]) || (text[end] == ',' && end + 1 < text.size() && is_digit(text[end + 1])))) {
    ++end;
  }
  if (end + 1 < text.size() && text[end] == '.' && is_digit(text[end + 1])) {
    ++end;
    while (end < text.size() && is_digit(text[end])) ++end;
  }
  return text.substr(0, end);
}

// "1.8" as "일 점 팔": the whole part in Sino-Korean, the decimals digit by digit.
std::string read_number(std::string_view written, Reading reading) {
  std::string digits;
  std::string decimals;
  bool after_point = false;
  for (char c : written) {
    if (c == '.') {
      after_point = true;
    } else if (c != ',') {
      (after_point ? decimals : digits) += c;
    }
  }
  const long long whole = std::strtoll(digits.c_str(), nullptr, 10);
  if (!after_point)
    return reading == Reading::kNative ? native_count(static_cast<int>(whole)) : sino_number(whole);
  std::string text = sino_number(whole) + " 점 ";
  for (char c : decimals) text += kSinoDigits[static_cast<size_t>(c - '0')];
  return text;
}

// One line of screen text with its numbers, Latin words, brackets and quotes
// in their spoken form.
std::string speak_line(std::string_view line) {
  std::string out;
  size_t i = 0;
  while (i < line.size()) {
    const std::string_view rest = line.substr(i);
    if (is_digit(rest[0])) {
      const std::string_view written = number_at(rest);
      const std::string_view after = rest.substr(written.size());
      const auto& words = number_words();
      const auto word = std::find_if(words.begin(), words.end(), [after](const NumberWord& w) {
        return after.substr(0, w.written.size()) == w.written;
      });
      if (word == words.end()) {
        // Any other word stands apart from the number, so that "4주" is 사 주 and never 사주.
        out += read_number(written, Reading::kSino);
        if (starts_with_syllable(after)) out += ' ';
        i += written.size();
      } else {
        ((out += read_number(written, word->reading)) += ' ') += word->spoken;
        i += written.size() + word->written.size();
      }
      continue;
    }
    if (is_latin(rest[0])) {
      size_t end = 0;
      while (end < rest.size() && is_latin(rest[end])) ++end;
      const std::string_view written = rest.substr(0, end);
      const auto known = std::find_if(kLatinWords.begin(), kLatinWords.end(),
                                      [written](const LatinWord& w) { return w.written == written; });
      if (known != kLatinWords.end()) {
        out += known->spoken;
      } else {
        for (char c : written) {
          out += kLetterNames[static_cast<size_t>(std::toupper(static_cast<unsigned char>(c)) - 'A')];
        }
      }
      i += end;
      continue;
    }
    // Brackets and colons are pauses; quotation marks are not said.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kMarks{{{" (", ", "},
                                                                                          {"(", ", "},
                                                                                          {")", ""},
                                                                                          {": ", ", "},
                                                                                          {"‘", ""},
                                                                                          {"’", ""},
                                                                                          {"“", ""},
                                                                                          {"”", ""},
                                                                                          {"\"", ""}}};
    const auto mark = std::find_if(kMarks.begin(), kMarks.end(), [rest](const auto& m) {
      return rest.substr(0, m.first.size()) == m.first;
    });
    if (mark != kMarks.end()) {
      out += mark->second;
      i += mark->first.size();
      continue;
    }
    out += rest[0];
    ++i;
  }
  // Spaces left at the ends by a bracket or mark.
  const size_t first = out.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

bool ends_sentence(char c) { return c == '.' || c == '?' || c == '!'; }

// Splits `text` after each sentence mark that a space or the end follows.
void split_sentences(const std::string& text, std::vector<std::string>& sentences) {
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!ends_sentence(text[i]) || (i + 1 < text.size() && text[i + 1] != ' ')) continue;
    sentences.push_back(text.substr(start, i + 1 - start));
    start = i + 1;
    while (start < text.size() && text[start] == ' ') ++start;
    i = start - 1;
  }
  if (start < text.size()) sentences.push_back(text.substr(start) + ".");
}

}  // namespace

std::string sino_number(long long number) {
  if (number == 0) return std::string(kSinoDigits[0]);
  if (number < 0) return "마이너스 " + sino_number(-number);
  std::vector<std::string> groups;  // from the highest
  for (size_t large = 0; number > 0 && large < kLargePlaces.size(); ++large, number /= 10000) {
    const int group = static_cast<int>(number % 10000);
    if (group == 0) continue;
    std::string text;
    // 만 alone is said without 일; 일억 and 일조 keep it.
    if (!(group == 1 && large == 1)) {
      int value = group;
      for (int place = 3; place >= 0; --place) {
        int scale = 1;
        for (int k = 0; k < place; ++k) scale *= 10;
        const int digit = value / scale;
        value %= scale;
        if (digit == 0) continue;
        if (digit != 1 || place == 0) text += kSinoDigits[static_cast<size_t>(digit)];
        text += kSmallPlaces[static_cast<size_t>(place)];
      }
    }
    text += kLargePlaces[large];
    groups.insert(groups.begin(), text);
  }
  std::string text;
  for (const std::string& group : groups) (text.empty() ? text : text += ' ') += group;
  return text;
}

std::string native_ordinal(int place) { return place == 1 ? "첫" : native_count(place); }

std::string native_count(int count) {
  if (count < 1 || count > 99) return sino_number(count);
  if (count == 20) return "스무";
  return std::string(kNativeTens[static_cast<size_t>(count / 10)]) +
         std::string(kNativeOnes[static_cast<size_t>(count % 10)]);
}

std::vector<std::string> spoken_sentences(std::string_view screen_text) {
  std::vector<std::string> sentences;
  std::string pending;  // a sentence that a comma carries into the next line
  size_t start = 0;
  while (start <= screen_text.size()) {
    size_t end = screen_text.find('\n', start);
    if (end == std::string_view::npos) end = screen_text.size();
    const std::string line = speak_line(screen_text.substr(start, end - start));
    start = end + 1;
    if (line.empty()) continue;
    (pending.empty() ? pending : pending += ' ') += line;
    if (pending.back() == ',') continue;
    split_sentences(pending, sentences);
    pending.clear();
  }
  if (!pending.empty()) {
    pending.back() = '.';
    split_sentences(pending, sentences);
  }
  return sentences;
}

std::vector<std::string> question_speech(const Trial& trial) {
  std::vector<std::string> sentences = spoken_sentences(trial.prompt);
  for (size_t i = 0; i < trial.options.size() && i < kOrdinals.size(); ++i) {
    std::string option;
    for (const std::string& part : spoken_sentences(trial.options[i])) {
      (option.empty() ? option : option += ' ') += part;
    }
    sentences.push_back(std::string(kOrdinals[i]) + ", " + option);
  }
  return sentences;
}

}  // namespace boralmi
