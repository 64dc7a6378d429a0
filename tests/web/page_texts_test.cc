// The page's texts are the game's: once the program runs, every text the page
// shows comes from the text table through the payload, and the page's own
// files word only what shows before the program has loaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "content/language.h"
#include "web/web_dom_overlay.h"

namespace boralmi {
namespace {

std::string read_page_file(const char* name) {
  std::ifstream in(std::filesystem::path(BORALMI_SOURCE_DIR) / "web" / name);
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The runs of Hangul syllables in a UTF-8 text, each with the line it is on.
std::vector<std::pair<std::string, std::string>> korean_lines(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> found;
  size_t line_start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') line_start = i + 1;
    // U+AC00..U+D7A3 are three bytes from EA B0 80 to ED 9E A3.
    if (c < 0xEA || c > 0xED || i + 2 >= text.size()) continue;
    const unsigned code = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) |
                          (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
    if (code < 0xAC00 || code > 0xD7A3) continue;
    const size_t line_end = std::min(text.find('\n', i), text.size());
    const std::string line = text.substr(line_start, line_end - line_start);
    if (found.empty() || found.back().second != line) found.emplace_back(text.substr(i, 3), line);
    i += 2;
  }
  return found;
}

TEST(PageTexts, ThePageAsksOnlyForTheTextsItIsSentAndTheTableHasThemAll) {
  const LanguageManager table;
  const std::set<std::string> sent(PAGE_TEXT_KEYS.begin(), PAGE_TEXT_KEYS.end());
  for (const std::string& key : sent) EXPECT_NE(table.get_text(key), key) << key << " is not in the table";

  std::set<std::string> asked;
  const std::regex html_key(R"re(data-text(?:-label)?="([a-z_]+)")re");
  const std::regex js_key(R"re(\bpageText\('([a-z_]+)'\))re");
  const std::string html = read_page_file("index.html");
  // The page's script and its care centre's part (web/centre).
  const std::string js =
      read_page_file("app.js") + read_page_file("centre/client.js") + read_page_file("centre/view.js");
  for (std::sregex_iterator it(html.begin(), html.end(), html_key), end; it != end; ++it)
    asked.insert((*it)[1]);
  for (std::sregex_iterator it(js.begin(), js.end(), js_key), end; it != end; ++it) asked.insert((*it)[1]);
  EXPECT_EQ(asked, sent) << "the page asks for a text it is not sent, or is sent one it never shows";
}

// What shows before the program loads stays in the page: its title and
// description, the loading and load-failure messages (the log's status line
// says them until the game can start) and the reload button; the log
// storage's status is worded by the page's storage part.
TEST(PageTexts, ThePageWordsOnlyWhatShowsBeforeTheProgramLoads) {
  const std::string html = read_page_file("index.html");
  std::vector<std::string> lines;
  for (const auto& [word, line] : korean_lines(html)) lines.push_back(line);
  const std::vector<std::string> allowed = {"<title>", "name=\"description\"",
                                            "data-failed=", "id=\"reload\"", "id=\"log-status\""};
  for (const std::string& line : lines) {
    EXPECT_TRUE(std::any_of(allowed.begin(), allowed.end(),
                            [&](const std::string& mark) { return line.find(mark) != std::string::npos; }))
        << "index.html words a text the program sends: " << line;
  }
  EXPECT_FALSE(lines.empty()) << "the loading message is gone";

  // The script's logs part (its storage texts live in storage.js) and the font probe
  // are the page's own; the rest of the script words nothing.
  const std::string js = read_page_file("app.js");
  const size_t log_start = js.find("// --- logs");
  ASSERT_NE(log_start, std::string::npos);
  const size_t log_end = js.find("// ---", log_start + 1);
  for (const auto& [word, line] :
       korean_lines(js.substr(0, log_start) + js.substr(std::min(log_end, js.size())))) {
    ADD_FAILURE() << "app.js words a text the program could send: " << line;
  }
  for (const char* name : {"centre/client.js", "centre/view.js", "centre/sha256.js"}) {
    for (const auto& [word, line] : korean_lines(read_page_file(name))) {
      ADD_FAILURE() << name << " words a text the program could send: " << line;
    }
  }
}

}  // namespace
}  // namespace boralmi
