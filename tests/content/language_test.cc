#include "content/language.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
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
