#include "shared/csv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace boralmi {
namespace {

TEST(CsvTest, QuotesOnlyFieldsThatNeedIt) {
  struct Case {
    std::string value;
    std::string written;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"with space and 한글", "with space and 한글"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"line\nbreak", "\"line\nbreak\""},
      {"carriage\rreturn", "\"carriage\rreturn\""},
      {"'single' ;semi\ttab", "'single' ;semi\ttab"},
  };
  for (const Case& c : cases) EXPECT_EQ(csv_field(c.value), c.written) << c.value;
}

TEST(CsvTest, RecordEndsInCrLfAndParsesBack) {
  const std::vector<std::string> fields = {"game", "a,b", "", "x\"y", "multi\r\nline", "7"};
  const std::string record = csv_record(fields);
  EXPECT_EQ(record, "game,\"a,b\",,\"x\"\"y\",\"multi\r\nline\",7\r\n");

  const auto parsed = parse_csv(record + csv_record(std::vector<std::string>{"second"}));
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(*parsed, (std::vector<CsvRecord>{fields, {"second"}}));
  EXPECT_EQ(parse_csv(""), std::vector<CsvRecord>{});
}

TEST(CsvTest, ParserRejectsWhatTheWriterNeverProduces) {
  const char* const invalid[] = {
      "a,b",         // no CR LF after the last record
      "a,b\n",       // bare LF
      "a\rb\r\n",    // bare CR
      "a\"b\r\n",    // quote inside an unquoted field
      "\"a\"b\r\n",  // text after a closing quote
      "\"open\r\n",  // quotes never closed
      "a\r\n\"\"",   // last record unterminated
  };
  for (const char* text : invalid) EXPECT_FALSE(parse_csv(text).has_value()) << text;
}

// The cases the page's reader is held to as well (tests/fixtures/csv_cases.json,
// shared with the browser tests): each text's records, or none for a text the
// writer never makes.
TEST(CsvTest, ReadsTheSharedCasesAsThePageDoes) {
  std::ifstream in(std::filesystem::path(BORALMI_SOURCE_DIR) / "tests" / "fixtures" / "csv_cases.json");
  const auto cases = nlohmann::json::parse(in)["cases"];
  ASSERT_GT(cases.size(), 10u);
  for (const auto& c : cases) {
    const auto parsed = parse_csv(c["text"].get<std::string>());
    if (c["records"].is_null()) {
      EXPECT_FALSE(parsed.has_value()) << c["text"];
    } else {
      ASSERT_TRUE(parsed.has_value()) << c["text"];
      EXPECT_EQ(*parsed, c["records"].get<std::vector<CsvRecord>>()) << c["text"];
    }
  }
}

}  // namespace
}  // namespace boralmi
