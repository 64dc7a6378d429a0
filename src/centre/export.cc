/*
 * Builds a CSV export's header, its records and a JSON description of its columns, each with the
 * log's own columns first and the centre's after them. The header and the description take the
 * centre's columns from added_columns(), while export_record() appends the matching cells by hand.
 * A column added, dropped or moved in one must change in the other, or cells end up under the
 * wrong heading.
 */
#include "centre/export.h"

#include <algorithm>

#include "shared/answer_logger.h"
#include "shared/csv.h"
#include "shared/shared_session_logger.h"

namespace boralmi::centre {
namespace {

// Digits with at most one leading minus: "-5" passes, while "-", "+5" and "-1.5" do not, so
// spreadsheet_safe() quotes those three.
bool plain_number(std::string_view cell) {
  if (cell.starts_with('-')) cell.remove_prefix(1);
  return !cell.empty() && std::all_of(cell.begin(), cell.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<ColumnInfo> added_columns(const ExportForm& form) {
  std::vector<ColumnInfo> columns = {
      {"participant_code", "The participant's study code at the centre; empty where they have none.", "", {}},
      {"device", "Name of the device (tablet) that played the game, as the centre lists it.", "", {}},
      {"record_id",
       "The row's id on its device, unique in the centre for this log: a row sent twice is kept once.",
       "",
       {}},
  };
  if (form.names) {
    columns.push_back({"participant_name",
                       "The participant's name, given only where they have no study code; empty elsewhere.",
                       "",
                       {}});
  }
  return columns;
}

}  // namespace

std::string spreadsheet_safe(std::string_view cell) {
  if (cell.empty() || plain_number(cell)) return std::string(cell);
  const char first = cell.front();
  if (first == '=' || first == '+' || first == '-' || first == '@' || first == '\t' || first == '\r') {
    return "'" + std::string(cell);
  }
  return std::string(cell);
}

std::vector<std::string> export_columns(const ExportForm& form) {
  std::vector<std::string> names;
  if (form.log == LogKind::kSessions) {
    names.assign(SESSION_LOG_COLUMNS.begin(), SESSION_LOG_COLUMNS.end());
  } else {
    names.assign(ANSWER_LOG_COLUMNS.begin(), ANSWER_LOG_COLUMNS.end());
  }
  for (const ColumnInfo& c : added_columns(form)) names.push_back(c.name);
  return names;
}

std::string export_header(const ExportForm& form) {
  const auto names = export_columns(form);
  return csv_record(std::span<const std::string>(names));
}

std::optional<std::string> export_record(const ExportForm& form, const ExportRow& row) {
  auto records = parse_csv(row.row);
  // Zero records or several give nothing, so one kept row never becomes more than one export
  // record.
  if (!records || records->size() != 1) return std::nullopt;
  std::vector<std::string> fields = std::move(records->front());
  fields.push_back(row.participant_code);
  fields.push_back(row.device);
  fields.push_back(row.record_id);
  // The cell is added even when it is empty, so that every record stays as wide as the header.
  if (form.names) fields.push_back(row.participant_code.empty() ? row.participant_name : "");
  // Covers the log's own cells as well as the added ones, and runs before csv_record() so that the
  // single quote becomes part of the cell's content.
  for (std::string& f : fields) f = spreadsheet_safe(f);
  return csv_record(std::span<const std::string>(fields));
}

std::string export_columns_json(const ExportForm& form, std::string_view game_key,
                                std::span<const ColumnLevel> kinds) {
  std::vector<ColumnInfo> columns =
      form.log == LogKind::kSessions ? session_log_columns(game_key) : answer_log_columns(kinds);
  for (ColumnInfo& c : added_columns(form)) columns.push_back(std::move(c));
  return columns_json(columns);
}

}  // namespace boralmi::centre
