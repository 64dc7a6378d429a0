// The centre's exports: each log's rows from every device as one CSV file, the
// log's own columns followed by participant_code, device and record_id (and,
// when asked for, participant_name where a participant has no study code),
// with a JSON description of the columns as the logs have beside them.
//
// A cell that a spreadsheet would take for a formula (it begins with =, +, -,
// @, a tab or a carriage return and is not a plain number) is written with a
// single quote before it, so that it opens as text.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "centre/rows.h"
#include "centre/store.h"
#include "shared/log_columns.h"

namespace boralmi::centre {

// `cell` as a spreadsheet shows it as text.
std::string spreadsheet_safe(std::string_view cell);

struct ExportForm {
  LogKind log;
  bool names = false;  // the participant_name column
};

std::vector<std::string> export_columns(const ExportForm& form);

// The header record, CR LF included.
std::string export_header(const ExportForm& form);
// One record, or nothing for a kept row that does not parse (the centre keeps only rows that do).
std::optional<std::string> export_record(const ExportForm& form, const ExportRow& row);

// The JSON description of the export's columns.
std::string export_columns_json(const ExportForm& form, std::string_view game_key,
                                std::span<const ColumnLevel> kinds);

}  // namespace boralmi::centre
