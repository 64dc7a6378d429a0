// What the columns of the two logs mean, for researchers: a JSON file beside
// each CSV file with one object per column, in the form research data sets use
// for tabular files ("Description", "Units" where a column has a unit,
// "Levels" for a column of enumerated values).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace boralmi {

// One allowed value of an enumerated column, and what it means.
struct ColumnLevel {
  std::string value;
  std::string description;
};

// What a column's values look like, beside its levels where it is enumerated.
enum class ColumnForm {
  text,   // any text
  time,   // a local date and time, YYYY-MM-DDTHH:MM:SS
  count,  // a whole number in plain decimal, 0 or more
};

struct ColumnInfo {
  std::string name;
  std::string description;          // in English
  std::string units;                // empty: the column has no unit
  std::vector<ColumnLevel> levels;  // empty: the column is not enumerated
  ColumnForm form = ColumnForm::text;
};

// The largest (and smallest) value a game writes in a count column.
struct CountLimit {
  std::string_view column;
  long long low;
  long long high;
};

// How a row of the log whose columns are `columns` must look to be one the game
// can write, as JSON: an array with an object per column, in order: {"name",
// "values": [...]} for an enumerated column, {"name", "form": "time"}, {"name",
// "form": "count", "low", "high"} (the limits from `limits`, else 0 and none),
// or {"name", "form": "text"}. The browser's log store checks the rows of a
// loaded backup against it.
std::string row_rules_json(std::span<const ColumnInfo> columns, std::span<const CountLimit> limits);

// The description of the session log's columns; `game_key` is the value of its `game` column.
std::vector<ColumnInfo> session_log_columns(std::string_view game_key);

// The description of the answers log's columns; `kinds` are the values of its `kind` column.
std::vector<ColumnInfo> answer_log_columns(std::span<const ColumnLevel> kinds);

// The JSON text: an object with a member per column, in order, each member an
// object of "Description", then "Units" and "Levels" where present. Two-space
// indent, UTF-8 as given, a line feed at the end.
std::string columns_json(std::span<const ColumnInfo> columns);

// "<stem>.json" beside "<stem>.csv".
std::string sidecar_name(std::string_view csv_file_name);

}  // namespace boralmi
