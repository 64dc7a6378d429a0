// Logs that every reader reads: a log whose last row a writer killed midway
// left cut, then written on by the game, reads as whole rows in the game's past
// games, in Python's csv module and in pandas (tests/shared/read_csv_log.py).
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "shared/answer_logger.h"
#include "shared/csv.h"
#include "shared/log_tail.h"
#include "support/temp_folder.h"

namespace boralmi {
namespace {

namespace fs = std::filesystem;

AnswerRecord answer(int number) {
  return {.session_started_at = "2026-12-16T10:00:00",
          .answer_number = number,
          .level = 1,
          .question = number,
          .kind = "cheaper",
          .prompt = {"두부 한 모는 1,200원, \"콩나물\"은 900원입니다.", "어느 쪽이 더 쌉니까?"},
          .options = {"두부", "콩나물"},
          .correct_option = "콩나물",
          .chosen_option = "두부",
          .response_ms = 1500};
}

// What Python's csv module and pandas read of `file`.
nlohmann::json python_reads(const fs::path& file) {
  const std::string command =
      "/usr/bin/python3 " BORALMI_SOURCE_DIR "/tests/shared/read_csv_log.py '" + file.string() + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> out(::popen(command.c_str(), "r"), ::pclose);
  if (!out) return {{"error", "cannot run " + command}};
  std::string text;
  char block[4096];
  while (const size_t got = std::fread(block, 1, sizeof block, out.get())) text.append(block, got);
  const int status = ::pclose(out.release());
  if (status != 0 || !nlohmann::json::accept(text)) return {{"error", command + " failed: " + text}};
  return nlohmann::json::parse(text);
}

TEST(LogReadersTest, RowsAfterACutRowAreRecordsOfTheirOwnForEveryReader) {
  const std::string row = answer_row(answer(1), "2026-12-16T10:00:05");
  const std::string cut = answer_row(answer(9), "2026-12-16T10:00:05");  // the row being written
  const size_t quote = cut.find("\"두부");
  ASSERT_NE(quote, std::string::npos);
  struct Case {
    const char* name;
    std::string cut;  // what the killed writer left after the first row
  };
  const Case cases[] = {
      {"inside a quoted field", cut.substr(0, quote + 8)},
      {"inside a character, inside quotes", cut.substr(0, quote + 2)},  // 두 is three bytes
      {"inside a doubled quote", cut.substr(0, cut.find("\"\"콩") + 1)},
      {"after a field, outside quotes", cut.substr(0, quote)},
      {"between CR and LF", cut.substr(0, cut.size() - 1)},
      {"a line over 256 KiB", std::string(300 * 1024, 'x')},
  };
  TempFolder root("log_readers");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = root / c.name;
    fs::create_directories(dir);
    const fs::path file = dir / answer_log_file_name("g");
    write_bytes(file, csv_record(std::span<const std::string_view>(ANSWER_LOG_COLUMNS)) + row + c.cut);
    {
      AnswerLogger log(
          "g", {.log_dir = dir, .on_error = [](const std::string& line) { ADD_FAILURE() << line; }}, {});
      log.record(answer(2));
      log.record(answer(3));
    }

    // The game: the three whole rows, and the cut one passed over (a row cut
    // between its CR and LF is whole again).
    const LogTail tail = read_last_rows(file, ANSWER_LOG_COLUMNS, 10);
    std::vector<std::string> numbers;
    for (const CsvRecord& record : tail.rows) numbers.push_back(record[1]);
    const bool whole_again = std::string_view(c.name) == "between CR and LF";
    const std::vector<std::string> expected =
        whole_again ? std::vector<std::string>{"1", "9", "2", "3"} : std::vector<std::string>{"1", "2", "3"};
    EXPECT_EQ(numbers, expected);
    EXPECT_EQ(tail.damaged, whole_again ? 0 : 1);

    // Python's csv module and pandas: the rows after the cut one are the game's, field for field.
    const nlohmann::json seen = python_reads(file);
    ASSERT_FALSE(seen.contains("error")) << seen.dump();
    ASSERT_TRUE(seen["csv"].is_array()) << seen["csv"].dump();
    const auto& records = seen["csv"];
    ASSERT_EQ(records.size(), 5u) << records.dump();  // the header, rows 1, the cut one, 2 and 3
    for (int n : {2, 3}) {
      const auto& record = records[records.size() - static_cast<size_t>(4 - n)];
      const auto written = parse_csv(answer_row(answer(n), "x"));
      ASSERT_EQ(record.size(), ANSWER_LOG_COLUMNS.size()) << record.dump();
      EXPECT_EQ(record[1], std::to_string(n));
      EXPECT_EQ(record[5], (*written)[0][5]);
    }
    EXPECT_EQ(records[1][1], "1");
    ASSERT_TRUE(seen["pandas"].contains("rows")) << seen["pandas"].dump();
    const auto& frame = seen["pandas"]["rows"];
    ASSERT_EQ(frame.size(), 4u);
    EXPECT_EQ(frame[0][1], "1");
    EXPECT_EQ(frame[frame.size() - 2][1], "2");
    EXPECT_EQ(frame[frame.size() - 1][1], "3");
    EXPECT_EQ(frame[frame.size() - 1][5], records[records.size() - 1][5]);
  }
}

// A line over 256 KiB among the rows (not at the end): the past games read on
// past it to every older row.
TEST(LogReadersTest, TheTailReaderStepsOverAnOverlongLine) {
  TempFolder root("log_readers_long");
  const fs::path file = root / "g_answers.csv";
  std::string bytes = csv_record(std::span<const std::string_view>(ANSWER_LOG_COLUMNS));
  for (int n = 1; n <= 3; ++n) bytes += answer_row(answer(n), "2026-12-16T10:00:05");
  bytes += "\"" + std::string(600 * 1024, ',') + "\r\n";  // open quotes, no closing: damaged
  for (int n = 4; n <= 5; ++n) bytes += answer_row(answer(n), "2026-12-16T10:00:05");
  write_bytes(file, bytes);
  const LogTail tail = read_last_rows(file, ANSWER_LOG_COLUMNS, 10);
  std::vector<std::string> numbers;
  for (const CsvRecord& record : tail.rows) numbers.push_back(record[1]);
  EXPECT_EQ(numbers, (std::vector<std::string>{"1", "2", "3", "4", "5"}));
  EXPECT_EQ(tail.damaged, 1);
}

}  // namespace
}  // namespace boralmi
