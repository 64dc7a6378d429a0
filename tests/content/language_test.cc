#include "content/language.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace boralmi {
namespace {

TEST(Guide, HasSixteenLinesWithThreeBlankOnes) {
  const LanguageManager language;
  ASSERT_TRUE(language.get_license_text().ends_with('\n'));
  const std::vector<std::string_view> lines = language.get_license_lines();
  ASSERT_EQ(lines.size(), 16u);
  for (size_t i = 0; i < lines.size(); ++i) {
    const bool blank = i == 1 || i == 6 || i == 12;  // lines 2, 7 and 13
    EXPECT_EQ(lines[i].empty(), blank) << "line " << i + 1;
    EXPECT_FALSE(lines[i].ends_with(' ')) << "line " << i + 1;
  }
  EXPECT_EQ(lines.front(), "보랄미 안내");
  // Plain words, no name the player has never heard of; the file name takes its particle directly.
  EXPECT_EQ(lines[4], "- 정확히 셈하는 과제와 달리, 이 게임은 값을 견주는 과제입니다.");
  EXPECT_EQ(lines[15], "자세한 참고 연구는 함께 들어 있는 RESEARCH_BASIS.md에 적어 두었습니다.");
}

TEST(Texts, LookupByKey) {
  const LanguageManager language;
  EXPECT_EQ(language.get_text("correct"), "맞았습니다.");
  EXPECT_EQ(language.get_text("wrong"), "값을 다시 견주어 보세요.");
  EXPECT_EQ(language.get_text("controls"), language.get_subtitle());
  EXPECT_EQ(language.get_text("paper_basis"), PAPER_BASIS);
  EXPECT_EQ(language.get_text("no_such_key"), "no_such_key");
  EXPECT_EQ(language.get_text(""), "");
  EXPECT_EQ(language.get_current_language(), "ko");
  EXPECT_EQ(language.get_title(), "보랄미");
}

TEST(Texts, TableKeysAreDistinct) {
  std::set<std::string_view> keys;
  for (const auto& row : TRANSLATIONS) keys.insert(row.key);
  EXPECT_EQ(keys.size(), TRANSLATIONS.size());
}

TEST(Texts, PaperBasisUsesMiddleDots) {
  // U+00B7 is C2 B7 in UTF-8: once tight, once spaced.
  EXPECT_NE(PAPER_BASIS.find("비교\xC2\xB7어림셈"), std::string_view::npos);
  EXPECT_NE(PAPER_BASIS.find("훈련 \xC2\xB7 관련"), std::string_view::npos);
}

}  // namespace
}  // namespace boralmi
