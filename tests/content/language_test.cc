#include "content/language.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace boralmi {
namespace {

// How to play first, then what the game is for; no file name on screen, and
// on a touch screen no line names a key.
TEST(Guide, PlayFirstThenPurposeAndNoKeysOnATouchScreen) {
  const LanguageManager language;
  const std::vector<std::string> lines = language.get_license_lines();
  ASSERT_EQ(lines.size(), GUIDE_LINES.size());
  EXPECT_EQ(lines.front(), "이렇게 합니다");
  const auto at = [&lines](std::string_view line) { return std::find(lines.begin(), lines.end(), line); };
  EXPECT_LT(at(""), at("이 게임이 돕는 것"));
  for (const std::string& line : lines) {
    EXPECT_FALSE(line.ends_with(' ')) << line;
    EXPECT_EQ(line.find("{}"), std::string::npos) << line;
    EXPECT_EQ(line.find(".md"), std::string::npos) << line;
  }
  EXPECT_EQ(lines.back(), "자세한 연구 내용은 함께 들어 있는 참고 연구 글에 적어 두었습니다.");
  EXPECT_EQ(language.get_license_text(), [&lines] {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
  }());

  const std::vector<std::string> touch = language.get_license_lines(false);
  EXPECT_LT(touch.size(), lines.size());
  for (const std::string& line : touch) {
    for (const char* key : {"키", "Esc", "스페이스바"}) EXPECT_EQ(line.find(key), std::string::npos) << line;
  }
  // The leaving by touch is there either way; by key only with keys.
  EXPECT_NE(std::find_if(touch.begin(), touch.end(),
                         [](const std::string& l) { return l.find("‘그만하기’") != std::string::npos; }),
            touch.end());
}

TEST(Texts, LookupByKey) {
  const LanguageManager language;
  EXPECT_EQ(language.get_text("correct"), "맞았습니다. 잘하셨습니다!");
  EXPECT_EQ(language.get_text("wrong") + " " + language.format_text("right_answer", "1,000원"),
            "아쉽습니다. 정답은 ‘1,000원’입니다.");
  EXPECT_EQ(language.get_text("controls"), language.get_subtitle());
  EXPECT_EQ(language.get_text("no_such_key"), "no_such_key");
  EXPECT_EQ(language.get_text(""), "");
  EXPECT_EQ(language.get_current_language(), "ko");
  EXPECT_EQ(language.get_title(), "보랄미");
}

// Values fill the "{}" in order; spare values are dropped and spare "{}" stay.
TEST(Texts, FormatFillsEachPlaceInOrder) {
  const LanguageManager language;
  EXPECT_EQ(language.format_text("level", {"20", "3"}), "20단계 중 3단계");
  EXPECT_EQ(language.format_text("question", {"5", "두"}), "5문제 중 두 번째");
  EXPECT_EQ(language.format_text("score_line", {"5", "3"}), "5문제 가운데 3문제를 맞혔습니다.");
  EXPECT_EQ(language.format_text("complete", "3"), "3단계를 마쳤습니다.");
  EXPECT_EQ(language.format_text("level", {"{}", "3"}), "{}단계 중 3단계") << "a value is not filled again";
  EXPECT_EQ(language.format_text("level", {"20"}), "20단계 중 {}단계");
  EXPECT_EQ(language.format_text("correct", {"x"}), "맞았습니다. 잘하셨습니다!");
}

// Plain words for older readers: no English on screen, keys named as keys,
// no test jargon, no loanword for the start menu.
TEST(Texts, NoEnglishOrJargonInTheTable) {
  for (const auto& row : TRANSLATIONS) {
    for (const char* word : {"ESC", "문항", "메인", "CLEAR", "GUIDE", "COMPLETE", "I:", "R:"})
      EXPECT_EQ(row.text.find(word), std::string_view::npos) << row.key << ": " << row.text;
  }
}

TEST(Texts, TableKeysAreDistinct) {
  std::set<std::string_view> keys;
  for (const auto& row : TRANSLATIONS) keys.insert(row.key);
  EXPECT_EQ(keys.size(), TRANSLATIONS.size());
}

// The sources of the program and of its page, but the table itself.
std::vector<std::filesystem::path> key_sources() {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  for (const char* folder : {"src", "web"}) {
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(BORALMI_SOURCE_DIR) / folder)) {
      const fs::path& path = entry.path();
      const std::string ext = path.extension().string();
      if (path.stem() == "language" && path.parent_path().filename() == "content") continue;
      if (ext == ".cc" || ext == ".h" || ext == ".js" || ext == ".html") files.push_back(path);
    }
  }
  return files;
}

// A mistyped key shows on screen as its own name, and a text nobody asks for
// is dead: every key the sources ask for is in the table, and every key of
// the table is asked for somewhere (in C++ as a literal, on the page by
// data-text).
TEST(Texts, EveryKeyAskedForIsInTheTableAndEveryKeyIsAskedFor) {
  std::set<std::string> table;
  for (const auto& row : TRANSLATIONS) table.emplace(row.key);
  // The ways the sources name a key: the lookups, the lists of keys, the page's attributes.
  const std::regex asked(
      R"re((?:get_text|format_text|text|pageText|score_line)\(\s*["']([a-z_]+)["']|get_text\(\w+ \? "([a-z_]+)" : "([a-z_]+)"\)|_key = "([a-z_]+)"|data-text(?:-label)?="([a-z_]+)")re");
  const std::regex literal(R"re("([a-z][a-z_]*)")re");
  std::set<std::string> used;
  size_t asked_count = 0;
  for (const auto& path : key_sources()) {
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::sregex_iterator it(text.begin(), text.end(), asked), end; it != end; ++it) {
      for (size_t group = 1; group < it->size(); ++group) {
        if (!(*it)[group].matched) continue;
        ++asked_count;
        EXPECT_TRUE(table.contains((*it)[group].str())) << path << " asks for \"" << (*it)[group] << "\"";
      }
    }
    for (std::sregex_iterator it(text.begin(), text.end(), literal), end; it != end; ++it)
      used.insert((*it)[1]);
  }
  EXPECT_GT(asked_count, 40u) << "the sources name their keys in ways this test no longer sees";
  for (const std::string& key : table)
    EXPECT_TRUE(used.contains(key)) << "\"" << key << "\" is never asked for";
}

}  // namespace
}  // namespace boralmi
