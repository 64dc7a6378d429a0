// A row as a device sends it: one record of the session log or the answers
// log, in the game's own format (CSV, CR LF at its end), checked here against
// that log's columns before the centre keeps it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace boralmi::centre {

enum class LogKind { kSessions, kAnswers };

// "sessions" or "answers": the names a device sends and the export uses.
std::string_view log_name(LogKind log);
std::optional<LogKind> log_of(std::string_view name);

// Why a row is refused. Each one has a code for the device and a line for the worker's page.
enum class Refusal {
  kRecordId,        // the record id is missing, too long or not of letters, digits, '.', '_', '-'
  kLog,             // neither log
  kParticipant,     // no participant of the centre has that id
  kTooLong,         // the row is longer than MAX_ROW_BYTES
  kNotCsv,          // not one CSV record ended by CR LF
  kColumns,         // another number of fields than the log's columns
  kValue,           // a field out of its column's form
  kRecordConflict,  // the centre holds another row under this record id
};

inline constexpr size_t MAX_ROW_BYTES = 8192;
inline constexpr size_t MAX_RECORD_ID_CHARS = 64;

std::string_view refusal_code(Refusal refusal);

struct RowProblem {
  Refusal refusal;
  std::string detail;  // which column and why, in English; empty for none
};

// What the centre reads from a session row for its figures.
struct SessionFields {
  std::string started_at;
  std::string status;
  long long duration_seconds = 0;
  int score = 0;
  int answered = 0;  // right and wrong answers
};

// What the centre reads from an answer row for its figures.
struct AnswerFields {
  std::string session_started_at;
  std::string kind;
  bool correct = false;
  long long response_ms = 0;
};

using CheckedRow = std::variant<SessionFields, AnswerFields>;

// The rules of the logs: the game's key in the `game` column and the values of the answers' `kind` column.
struct LogRules {
  std::string game_key;
  std::span<const std::string_view> kinds;
};

// The fields of `row` as log `log`, or why it is refused.
std::variant<CheckedRow, RowProblem> check_row(LogKind log, std::string_view row, const LogRules& rules);

bool valid_record_id(std::string_view id);

// Whether `text` is YYYY-MM-DDTHH:MM:SS of a real date and time of day.
bool valid_log_time(std::string_view text);

}  // namespace boralmi::centre
