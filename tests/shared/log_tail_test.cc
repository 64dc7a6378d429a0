#include "shared/log_tail.h"

#include <gtest/gtest.h>

#include <random>

#include "support/temp_folder.h"

namespace boralmi {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 3> kColumns = {"a", "b", "c"};
constexpr const char* kHeader = "a,b,c\r\n";

TEST(LogTailTest, EdgeCases) {
  struct Case {
    const char* name;
    std::optional<std::string> bytes;  // nothing: no file
    size_t count;
    std::vector<CsvRecord> rows;
    int damaged;
  };
  const Case cases[] = {
      {"no file", std::nullopt, 5, {}, 0},
      {"empty file", "", 5, {}, 0},
      {"only the header", kHeader, 5, {}, 0},
      {"header and rows",
       std::string(kHeader) + "1,2,3\r\n4,5,6\r\n",
       5,
       {{"1", "2", "3"}, {"4", "5", "6"}},
       0},
      {"rows without a header", "1,2,3\r\n4,5,6\r\n", 5, {{"1", "2", "3"}, {"4", "5", "6"}}, 0},
      {"the last two of three",
       std::string(kHeader) + "1,2,3\r\n4,5,6\r\n7,8,9\r\n",
       2,
       {{"4", "5", "6"}, {"7", "8", "9"}},
       0},
      {"last row cut off", std::string(kHeader) + "1,2,3\r\n4,5", 5, {{"1", "2", "3"}}, 1},
      {"header cut off", "a,b", 5, {}, 1},
      {"other column counts", std::string(kHeader) + "1,2\r\n3,4,5\r\n6,7,8,9\r\n", 5, {{"3", "4", "5"}}, 2},
      {"an empty line",
       std::string(kHeader) + "1,2,3\r\n\r\n4,5,6\r\n",
       5,
       {{"1", "2", "3"}, {"4", "5", "6"}},
       1},
      {"quoted commas, quotes and line breaks",
       std::string(kHeader) + "\"x,y\",\"say \"\"hi\"\"\",\"two\r\nlines\"\r\n\"\r\n\",\"a\nb\",\"\"\r\n",
       5,
       {{"x,y", "say \"hi\"", "two\r\nlines"}, {"\r\n", "a\nb", ""}},
       0},
      {"a quoted field of many lines",
       std::string(kHeader) + "1,\"a\r\n\r\nb,\r\n\"\"c\"\"\",3\r\n",
       5,
       {{"1", "a\r\n\r\nb,\r\n\"c\"", "3"}},
       0},
      {"a stray quote",
       std::string(kHeader) + "1,2,3\r\n4,x\"y,6\r\n7,8,9\r\n",
       5,
       {{"1", "2", "3"}, {"7", "8", "9"}},
       1},
      {"a stray quote after a row of lines",
       std::string(kHeader) + "1,\"a\r\nb\",3\r\n4,x\"y,6\r\n",
       5,
       {{"1", "a\r\nb", "3"}},
       1},
      {"a bare line feed", std::string(kHeader) + "1,2,3\n4,5,6\r\n7,8,9\r\n", 5, {{"7", "8", "9"}}, 1},
      {"damage before the rows wanted is not read",
       std::string(kHeader) + "bad\r\n1,2,3\r\n4,5,6\r\n",
       2,
       {{"1", "2", "3"}, {"4", "5", "6"}},
       0},
  };
  TempFolder root("log_tail_test");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = root / c.name;
    if (c.bytes) write_bytes(file, *c.bytes);
    const LogTail tail = read_last_rows(file, kColumns, c.count);
    EXPECT_EQ(tail.rows, c.rows);
    EXPECT_EQ(tail.damaged, c.damaged);
  }
}

// Random logs of several blocks, with quoted commas, quotes and line breaks and
// damaged rows among them: the rows read from the end are the well-formed rows
// the file holds, in order, and the damaged ones are all counted.
TEST(LogTailTest, RandomLogsReadLikeTheWholeFile) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  const std::string pieces[] = {"x", "값", "1,000원", "\"", "\r\n", "\n", " / ", "", "abc def"};
  TempFolder root("log_tail_random");
  for (int round = 0; round < 6; ++round) {
    std::string bytes = kHeader;
    std::vector<CsvRecord> rows;
    int damaged = 0;
    while (bytes.size() < 300'000) {
      if (pick(20) == 0) {
        bytes += pick(2) == 0 ? "only,two\r\n" : "\r\n";
        ++damaged;
        continue;
      }
      CsvRecord row;
      for (size_t column = 0; column < kColumns.size(); ++column) {
        std::string field;
        for (int n = pick(4); n > 0; --n) field += pieces[pick(std::size(pieces))];
        if (pick(50) == 0) field += std::string(static_cast<size_t>(pick(100'000)), 'z');  // across blocks
        row.push_back(field);
      }
      bytes += csv_record(row);
      rows.push_back(std::move(row));
    }
    const fs::path file = root / std::to_string(round);
    write_bytes(file, bytes);
    const LogTail all = read_last_rows(file, kColumns, rows.size() + 1);
    ASSERT_EQ(all.rows.size(), rows.size());
    EXPECT_TRUE(all.rows == rows);
    EXPECT_EQ(all.damaged, damaged);
    const LogTail last = read_last_rows(file, kColumns, 7);
    EXPECT_TRUE(std::equal(last.rows.begin(), last.rows.end(), rows.end() - 7));
  }
}

// The cost follows the rows asked for, not the size of the file.
TEST(LogTailTest, ReadsOnlyTheEndOfALargeFile) {
  TempFolder root("log_tail_large");
  struct Case {
    const char* name;
    std::string row;
    std::vector<CsvRecord> rows;
    int damaged;
    bool reads_all;
  };
  const Case cases[] = {
      {"CSV rows", "1,2,3\r\n", {5, {"1", "2", "3"}}, 0, false},
      // No CR LF after the header's: one line longer than any row, stepped over
      // to the header, which takes reading the whole file (in blocks, not held).
      {"line feeds only", "1,2,3\n", {}, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = root / c.name;
    std::string bytes = kHeader;
    while (bytes.size() < 10'000'000) bytes += c.row;
    write_bytes(file, bytes);
    LogTailReader reader(file, kColumns);
    std::vector<CsvRecord> rows;
    while (rows.size() < 5) {
      auto row = reader.previous();
      if (!row) break;
      rows.push_back(*row);
    }
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(reader.damaged(), c.damaged);
    if (c.reads_all) {
      EXPECT_EQ(reader.bytes_read(), bytes.size());
    } else {
      EXPECT_LE(reader.bytes_read(), 512u * 1024u);
    }
  }
}

}  // namespace
}  // namespace boralmi
