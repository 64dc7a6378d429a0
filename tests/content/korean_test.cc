#include "content/korean.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "content/goods.h"

namespace boralmi {
namespace {

// The forms of 은/는, 이/가, 을/를, 과/와 and 으로/로, in that order.
using Forms = std::array<std::string_view, 5>;
constexpr Forms kAfterVowel{"는", "가", "를", "와", "로"};
constexpr Forms kAfterConsonant{"은", "이", "을", "과", "으로"};
constexpr Forms kAfterRieul{"은", "이", "을", "과", "로"};
constexpr Forms kUnknown{"은(는)", "이(가)", "을(를)", "과(와)", "(으)로"};
constexpr std::array<const Particle*, 5> kParticles{&particle::TOPIC, &particle::SUBJECT, &particle::OBJECT,
                                                    &particle::WITH, &particle::TOWARD};

struct Case {
  std::string_view word;
  const Forms& forms;
};

const Case kCases[] = {
    // Every good's name.
    {"배추", kAfterVowel},
    {"무", kAfterVowel},
    {"고구마", kAfterVowel},
    {"감자", kAfterVowel},
    {"사과", kAfterVowel},
    {"배", kAfterVowel},
    {"귤", kAfterRieul},
    {"수박", kAfterConsonant},
    {"두부", kAfterVowel},
    {"달걀", kAfterRieul},
    {"김치", kAfterVowel},
    {"된장", kAfterConsonant},
    {"고추장", kAfterConsonant},
    {"미역", kAfterConsonant},
    {"멸치", kAfterVowel},
    {"김", kAfterConsonant},
    {"쌀", kAfterRieul},
    {"국수", kAfterVowel},
    {"라면", kAfterConsonant},
    {"식용유", kAfterVowel},
    {"설탕", kAfterConsonant},
    {"소금", kAfterConsonant},
    {"휴지", kAfterVowel},
    {"비누", kAfterVowel},
    {"치약", kAfterConsonant},
    {"수건", kAfterConsonant},
    {"양말", kAfterRieul},
    {"장갑", kAfterConsonant},
    {"우산", kAfterConsonant},
    {"슬리퍼", kAfterVowel},
    {"양파", kAfterVowel},
    {"대파", kAfterVowel},
    {"오이", kAfterVowel},
    {"애호박", kAfterConsonant},
    {"콩나물", kAfterRieul},
    {"양배추", kAfterVowel},
    {"참외", kAfterVowel},
    {"바나나", kAfterVowel},
    {"딸기", kAfterVowel},
    {"우유", kAfterVowel},
    {"요구르트", kAfterVowel},
    {"생수", kAfterVowel},
    {"간장", kAfterConsonant},
    {"참치", kAfterVowel},
    {"고등어", kAfterVowel},
    {"오징어", kAfterVowel},
    {"닭", kAfterConsonant},
    {"전복", kAfterConsonant},
    {"굴비", kAfterVowel},
    {"삼겹살", kAfterRieul},
    {"소고기", kAfterVowel},
    {"칫솔", kAfterRieul},
    {"샴푸", kAfterVowel},
    {"세제", kAfterVowel},
    {"고무장갑", kAfterConsonant},
    {"목장갑", kAfterConsonant},
    {"티셔츠", kAfterVowel},
    {"마스크", kAfterVowel},
    {"건전지", kAfterVowel},
    {"공책", kAfterConsonant},
    {"연필", kAfterRieul},
    {"복숭아", kAfterVowel},
    {"한라봉", kAfterConsonant},
    {"빵", kAfterConsonant},
    {"조기", kAfterVowel},
    {"접시", kAfterVowel},
    {"컵", kAfterConsonant},
    {"장미", kAfterVowel},
    // Every counter a unit ends in, and 짜리 ("2L짜리").
    {"포기", kAfterVowel},
    {"개", kAfterVowel},
    {"봉지", kAfterVowel},
    {"단", kAfterConsonant},
    {"통", kAfterConsonant},
    {"송이", kAfterVowel},
    {"팩", kAfterConsonant},
    {"판", kAfterConsonant},
    {"모", kAfterVowel},
    {"병", kAfterConsonant},
    {"포대", kAfterVowel},
    {"묶음", kAfterConsonant},
    {"상자", kAfterVowel},
    {"캔", kAfterConsonant},
    {"손", kAfterConsonant},
    {"마리", kAfterVowel},
    {"근", kAfterConsonant},
    {"롤", kAfterRieul},
    {"장", kAfterConsonant},
    {"켤레", kAfterVowel},
    {"권", kAfterConsonant},
    {"자루", kAfterVowel},
    {"짜리", kAfterVowel},
    // Numbers, by how their last digit is read: 영 일 이 삼 사 오 육 칠 팔 구.
    {"0", kAfterConsonant},
    {"1", kAfterRieul},
    {"2", kAfterVowel},
    {"3", kAfterConsonant},
    {"4", kAfterVowel},
    {"5", kAfterVowel},
    {"6", kAfterConsonant},
    {"7", kAfterRieul},
    {"8", kAfterRieul},
    {"9", kAfterVowel},
    {"15", kAfterVowel},
    {"21", kAfterRieul},
    {"1,003", kAfterConsonant},
    // Ending in zeros: read by the last place word, 십 백 천 만 억 조.
    {"10", kAfterConsonant},
    {"100", kAfterConsonant},
    {"1,000", kAfterConsonant},
    {"20,000", kAfterConsonant},
    {"300,000", kAfterConsonant},
    {"100,000,000", kAfterConsonant},
    {"1,000,000,000,000", kAfterVowel},
    // Amounts and counts end in the words 원 and 개.
    {"3,000원", kAfterConsonant},
    {"1,600원", kAfterConsonant},
    {"4개", kAfterVowel},
    {"낱개", kAfterVowel},
    // Nothing to tell the sound by: both forms.
    {"", kUnknown},
    {"RESEARCH_BASIS.md", kUnknown},
    {"(1,600원)", kUnknown},
};

TEST(Particles, FollowTheLastSound) {
  for (const Case& c : kCases) {
    for (size_t i = 0; i < kParticles.size(); ++i) {
      EXPECT_EQ(attach(c.word, *kParticles[i]), std::string(c.word) + std::string(c.forms[i]))
          << c.word << " + " << kParticles[i]->both;
    }
  }
}

// The questions put a particle behind a good's name, a counter or 짜리.
TEST(Particles, TableCoversEveryGoodAndCounter) {
  std::vector<std::string> words = good_names();
  for (const Good& good : GOODS) words.emplace_back(good.counter);
  words.emplace_back("짜리");
  for (const std::string& word : words) {
    const bool listed =
        std::any_of(std::begin(kCases), std::end(kCases), [&word](const Case& c) { return c.word == word; });
    EXPECT_TRUE(listed) << word;
  }
}

}  // namespace
}  // namespace boralmi
