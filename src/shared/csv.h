// CSV records as the session log writes them: comma-separated, a field quoted
// only when it holds a comma, double quote, CR or LF (quotes doubled inside),
// every record ended by CR LF.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace boralmi {

using CsvRecord = std::vector<std::string>;

// One field, quoted only where needed.
std::string csv_field(std::string_view value);

// One record, CR LF included.
std::string csv_record(std::span<const std::string> fields);
std::string csv_record(std::span<const std::string_view> fields);

// Reads text written by csv_record. Strict: every record, the last included,
// must end in CR LF outside quotes; a stray quote, CR or LF makes the whole text invalid.
std::optional<std::vector<CsvRecord>> parse_csv(std::string_view text);

}  // namespace boralmi
