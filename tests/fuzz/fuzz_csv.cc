// The CSV record writer and reader: records of any bytes are written and read
// back to the same fields; any text the reader accepts is written again and
// read back to the same records.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "shared/csv.h"

namespace {

using boralmi::CsvRecord;

void require(bool held, const char* what) {
  if (!held) {
    std::fprintf(stderr, "csv: %s\n", what);
    std::abort();
  }
}

std::string write_all(const std::vector<CsvRecord>& records) {
  std::string text;
  for (const CsvRecord& r : records) text += boralmi::csv_record(r);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  if (in.ConsumeBool()) {
    // Records built from the input: 1..8 records of 1..12 fields of any bytes.
    std::vector<CsvRecord> records(in.ConsumeIntegralInRange<size_t>(1, 8));
    for (CsvRecord& record : records) {
      record.resize(in.ConsumeIntegralInRange<size_t>(1, 12));
      for (std::string& field : record) {
        field = in.ConsumeRandomLengthString(64);
        const std::string written = boralmi::csv_field(field);
        const bool needs_quotes = field.find_first_of(",\"\r\n") != std::string::npos;
        require(needs_quotes == (written != field),
                "a field is quoted when it need not be, or not when it must");
      }
    }
    const std::string text = write_all(records);
    require(text.ends_with("\r\n"), "the last record lacks CR LF");
    const auto back = boralmi::parse_csv(text);
    require(back.has_value(), "written records do not parse");
    require(*back == records, "written records read back to other fields");
  } else {
    // Any text: what the reader accepts survives being written and read again.
    const std::string text = in.ConsumeRemainingBytesAsString();
    const auto records = boralmi::parse_csv(text);
    if (!records) return 0;
    for (const CsvRecord& r : *records) require(!r.empty(), "an accepted record has no fields");
    const auto again = boralmi::parse_csv(write_all(*records));
    require(again.has_value() && *again == *records, "accepted records change when written again");
  }
  return 0;
}
