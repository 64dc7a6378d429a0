// Reading a log from its end: any bytes at all are read without fault; rows
// come out whole, of the log's column count; a file that is valid CSV of that
// count reads back to exactly its records, and its last rows to their tail.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shared/log_tail.h"

namespace {

using boralmi::CsvRecord;

constexpr std::array<std::string_view, 3> kColumns = {"a", "b", "c"};

void require(bool held, const char* what) {
  if (!held) {
    std::fprintf(stderr, "log tail: %s\n", what);
    std::abort();
  }
}

}  // namespace

// One file for all inputs, in memory where the machine has /dev/shm; removed at exit.
struct InputFile {
  std::filesystem::path path =
      (std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                 : std::filesystem::temp_directory_path()) /
      ("boralmi-fuzz-log-tail-" + std::to_string(::getpid()) + ".csv");
  ~InputFile() { std::filesystem::remove(path); }
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const InputFile input;
  const std::filesystem::path& file = input.path;
  FuzzedDataProvider in(data, size);
  const size_t count = in.ConsumeIntegralInRange<size_t>(1, 6);
  const std::string text = in.ConsumeRemainingBytesAsString();
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;

  const boralmi::LogTail all = boralmi::read_last_rows(file, kColumns, SIZE_MAX);
  for (const CsvRecord& row : all.rows)
    require(row.size() == kColumns.size(), "a row of another column count");
  const boralmi::LogTail last = boralmi::read_last_rows(file, kColumns, count);
  require(last.rows.size() == std::min(count, all.rows.size()), "fewer last rows than the file holds");
  require(
      std::equal(last.rows.begin(), last.rows.end(), all.rows.end() - static_cast<long>(last.rows.size())),
      "the last rows are not the tail of all rows");
  require(last.damaged <= all.damaged, "more damage counted in part of the file than in all of it");

  std::optional<std::vector<CsvRecord>> records = boralmi::parse_csv(text);
  if (!records) return 0;
  for (const CsvRecord& record : *records) {
    if (record.size() != kColumns.size()) return 0;
  }
  if (!records->empty() && std::equal(kColumns.begin(), kColumns.end(), (*records)[0].begin())) {
    records->erase(records->begin());  // the header
  }
  require(all.damaged == 0, "damage counted in a valid file");
  require(all.rows == *records, "a valid file reads back to other rows");
  return 0;
}
