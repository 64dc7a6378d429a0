#include "content/speech_form.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "content/constants.h"
#include "content/goods.h"
#include "content/language.h"
#include "shared/random_source.h"

namespace boralmi {
namespace {

TEST(SpeechForm, SinoNumbers) {
  const struct {
    long long number;
    std::string_view spoken;
  } kCases[] = {
      {0, "영"},           {1, "일"},
      {10, "십"},          {11, "십일"},
      {20, "이십"},        {100, "백"},
      {101, "백일"},       {1000, "천"},
      {4500, "사천오백"},  {10000, "만"},
      {15000, "만 오천"},  {26900, "이만 육천구백"},
      {100000, "십만"},    {110000, "십일만"},
      {1000000, "백만"},   {12345678, "천이백삼십사만 오천육백칠십팔"},
      {100000000, "일억"}, {-3, "마이너스 삼"},
  };
  for (const auto& c : kCases) EXPECT_EQ(sino_number(c.number), c.spoken) << c.number;
}

TEST(SpeechForm, NativeCounts) {
  const struct {
    int count;
    std::string_view spoken;
  } kCases[] = {
      {1, "한"},
      {2, "두"},
      {3, "세"},
      {4, "네"},
      {5, "다섯"},
      {9, "아홉"},
      {10, "열"},
      {11, "열한"},
      {20, "스무"},
      {21, "스물한"},
      {30, "서른"},
      {45, "마흔다섯"},
      {50, "쉰"},
      {68, "예순여덟"},
      {77, "일흔일곱"},
      {80, "여든"},
      {99, "아흔아홉"},
      // Outside the native counts: the Sino-Korean number.
      {0, "영"},
      {100, "백"},
  };
  for (const auto& c : kCases) EXPECT_EQ(native_count(c.count), c.spoken) << c.count;
  // Every count the goods are bought in is a native word, with no digit left.
  for (int count = 1; count <= 99; ++count) {
    EXPECT_EQ(native_count(count).find_first_of("0123456789"), std::string::npos) << count;
  }
}

using Sentences = std::vector<std::string>;

TEST(SpeechForm, ScreenTextsAsSentences) {
  const struct {
    std::string_view name;
    std::string_view screen;
    Sentences spoken;
  } kCases[] = {
      {"two prices, a comma carrying the sentence over the line",
       "배추 한 포기는 5,000원,\n두부 한 모는 2,000원입니다.\n두 물건 가운데 어느 것이 더 쌀까요?",
       {"배추 한 포기는 오천 원, 두부 한 모는 이천 원입니다.", "두 물건 가운데 어느 것이 더 쌀까요?"}},
      {"sizes in Sino-Korean, counts native",
       "쌀 10kg 한 포대는 31,000원,\n식용유 1.8L 한 병은 8,500원입니다.",
       {"쌀 십 킬로그램 한 포대는 삼만 천 원, 식용유 일 점 팔 리터 한 병은 팔천오백 원입니다."}},
      {"unit lines without a full stop",
       "두부 3모에 4,500원\n두부 5모에 7,000원\n한 모 값이 더 싼 쪽은?",
       {"두부 세 모에 사천오백 원.", "두부 다섯 모에 칠천 원.", "한 모 값이 더 싼 쪽은?"}},
      {"brackets as pauses", "낱개로 4켤레 사기 (1,200원씩)", {"낱개로 네 켤레 사기, 천이백 원씩."}},
      {"a counter before 당", "1개당 500원", {"한 개당 오백 원."}},
      {"sizes of packs: pieces in native Korean, rolls in Sino-Korean",
       "사과 10개들이 한 봉지, 휴지 30롤들이 한 묶음",
       {"사과 열 개들이 한 봉지, 휴지 삼십 롤들이 한 묶음."}},
      {"eggs counted in Sino-Korean", "달걀 30구 한 판", {"달걀 삼십 구 한 판."}},
      {"a word that is no counter stands apart, in Sino-Korean",
       "지난 4주 동안 게임한 날: 모두 12일",
       {"지난 사 주 동안 게임한 날, 모두 십이 일."}},
      {"a limit in letters", "이름은 20자까지 적을 수 있습니다.", {"이름은 이십 자까지 적을 수 있습니다."}},
      {"an ordinal in words", "5문제 중 첫 번째", {"다섯 문제 중 첫 번째."}},
      {"a place read as a native count", "3번째 줄", {"세 번째 줄."}},
      {"a level is Sino-Korean, its 단 no counter", "3단계를 마쳤습니다.", {"삼 단계를 마쳤습니다."}},
      {"the feedback's two sentences",
       "값을 다시 견주어 보세요. 정답은 ‘8,000원’입니다.",
       {"값을 다시 견주어 보세요.", "정답은 팔천 원입니다."}},
      {"a key name spelt",
       "ESC 또는 화면 터치로 처음 화면으로 돌아갑니다.",
       {"이에스시 또는 화면 터치로 처음 화면으로 돌아갑니다."}},
      {"a letter key and its colon", "I: 게임 안내", {"아이, 게임 안내."}},
      {"blank lines dropped", "\n맞았습니다.\n\n", {"맞았습니다."}},
  };
  for (const auto& c : kCases) EXPECT_EQ(spoken_sentences(c.screen), c.spoken) << c.name;
}

// Every counter of the goods table, one by one, reads its count as a shopper
// says it: in native words but for rolls, which are counted in Sino-Korean.
TEST(SpeechForm, EveryCounterReadsAsAShopperSaysIt) {
  const std::map<std::string_view, std::string_view> kThirty{
      {"포기", "서른 포기"}, {"개", "서른 개"},     {"봉지", "서른 봉지"}, {"단", "서른 단"},
      {"통", "서른 통"},     {"송이", "서른 송이"}, {"팩", "서른 팩"},     {"판", "서른 판"},
      {"모", "서른 모"},     {"병", "서른 병"},     {"포대", "서른 포대"}, {"묶음", "서른 묶음"},
      {"상자", "서른 상자"}, {"캔", "서른 캔"},     {"손", "서른 손"},     {"마리", "서른 마리"},
      {"근", "서른 근"},     {"롤", "삼십 롤"},     {"장", "서른 장"},     {"켤레", "서른 켤레"},
      {"권", "서른 권"},     {"자루", "서른 자루"},
  };
  for (const Good& good : GOODS) {
    const auto reading = kThirty.find(good.counter);
    ASSERT_NE(reading, kThirty.end()) << "a counter read no way yet: " << good.counter;
    const Sentences spoken = spoken_sentences(count_phrase(good, 30));
    ASSERT_EQ(spoken.size(), 1u) << good.name;
    EXPECT_NE(spoken[0].find(reading->second), std::string::npos) << spoken[0];
    EXPECT_EQ(spoken[0].find_first_of("0123456789"), std::string::npos) << spoken[0];
  }
}

TEST(SpeechForm, NativeOrdinals) {
  const std::pair<int, std::string_view> kCases[] = {{1, "첫"},   {2, "두"},    {3, "세"},   {4, "네"},
                                                     {5, "다섯"}, {11, "열한"}, {20, "스무"}};
  for (const auto& [place, word] : kCases) EXPECT_EQ(native_ordinal(place), word) << place;
}

// Every kind of question at every level, many times over: nothing left that a
// voice would read as digits or letters, every sentence closed, and the
// options read last, each behind its ordinal.
TEST(SpeechForm, EveryQuestionKindAndLevel) {
  constexpr uint32_t kSeed = 2201;
  Mt19937Random rng(kSeed);
  const std::string_view ordinals[] = {"첫 번째, ", "두 번째, ", "세 번째, ", "네 번째, "};
  for (int level = 0; level < TOTAL_LEVELS; ++level) {
    const LevelConfig config = get_level_config(level);
    for (const TrialBuilder& builder : BUILDERS) {
      for (int round = 0; round < 20; ++round) {
        const Trial trial = builder.build(rng, config);
        const Sentences spoken = question_speech(trial);
        ASSERT_GT(spoken.size(), trial.options.size()) << trial.prompt;
        const size_t first_option = spoken.size() - trial.options.size();
        for (size_t i = 0; i < spoken.size(); ++i) {
          const std::string& s = spoken[i];
          SCOPED_TRACE("seed " + std::to_string(kSeed) + ", level " + std::to_string(level + 1) + ": " +
                       trial.prompt + " -> " + s);
          EXPECT_EQ(s.find_first_of("0123456789()\n"), std::string::npos);
          EXPECT_EQ(s.find_first_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"),
                    std::string::npos);
          EXPECT_TRUE(s.back() == '.' || s.back() == '?') << s;
          if (i >= first_option) {
            EXPECT_EQ(s.rfind(ordinals[i - first_option], 0), 0u);
          }
        }
      }
    }
  }
}

TEST(SpeechForm, QuestionWithItsOptions) {
  const Trial trial{
      TrialKind::kBundle,
      "두부를 4모 사려고 합니다.\n어느 쪽이 더 쌀까요?",
      "낱개로 4모 사기 (1,000원씩)",
      {"낱개로 4모 사기 (1,000원씩)", "4모 묶음 사기 (4,200원)", "두 쪽 값이 같습니다", "알 수 없습니다"},
      0};
  EXPECT_EQ(question_speech(trial),
            (Sentences{"두부를 네 모 사려고 합니다.", "어느 쪽이 더 쌀까요?",
                       "첫 번째, 낱개로 네 모 사기, 천 원씩.", "두 번째, 네 모 묶음 사기, 사천이백 원.",
                       "세 번째, 두 쪽 값이 같습니다.", "네 번째, 알 수 없습니다."}));
}

TEST(SpeechForm, Score) {
  EXPECT_EQ(spoken_sentences("5문제 가운데 3문제를 맞혔습니다.").front(),
            "다섯 문제 가운데 세 문제를 맞혔습니다.");
  EXPECT_EQ(spoken_sentences("100문제 가운데 73문제를 맞혔습니다.").front(),
            "백 문제 가운데 일흔세 문제를 맞혔습니다.");
}

// Each fixed text of the table comes out as sentences without digits or
// Latin letters but for the research notes' file name.
TEST(SpeechForm, FixedTexts) {
  for (const Translation& t : TRANSLATIONS) {
    for (const std::string& s : spoken_sentences(t.text)) {
      EXPECT_EQ(s.find_first_of("0123456789"), std::string::npos) << t.key << ": " << s;
      EXPECT_TRUE(s.back() == '.' || s.back() == '?' || s.back() == '!') << t.key << ": " << s;
    }
  }
}

}  // namespace
}  // namespace boralmi
