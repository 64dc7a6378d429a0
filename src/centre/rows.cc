/*
 * Checks one CSV row from a device and reduces it to the few fields the figures need. check_row
 * tests the length, the CSV form and the number of fields, in that order, and then passes the
 * record to the checker of its log. That checker looks fields up by column name and stops at the
 * first one out of form, so a refusal names a single problem. The functions share no mutable
 * state; the game's key and question kinds come in through LogRules.
 */
#include "centre/rows.h"

#include <algorithm>
#include <charconv>
#include <chrono>

#include "shared/answer_logger.h"
#include "shared/csv.h"
#include "shared/shared_session_logger.h"

namespace boralmi::centre {
namespace {

constexpr int kMaxGameAnswers = 100;            // 20 levels of 5
constexpr long long kMaxResponseMs = 86400000;  // a day
// Compared with size(), so it counts bytes: a Hangul syllable takes three of them.
constexpr size_t kMaxTextChars = 2000;          // a prompt or the options joined

// Turns a column name into its index, so the checkers follow the order of the column lists without
// repeating it. A name missing from the list throws, so the names used below must match those
// lists exactly.
template <size_t N>
constexpr size_t column(const std::array<std::string_view, N>& columns, std::string_view name) {
  for (size_t i = 0; i < N; ++i) {
    if (columns[i] == name) return i;
  }
  throw "no such column";
}

// Takes the whole text or nothing: "12a", " 12" and "+12" are refused, while "-12" is read, so
// callers check the sign where it matters. Nineteen characters are enough for the largest long
// long; a 19-digit number above it is refused through from_chars' error.
std::optional<long long> whole_number(std::string_view text) {
  long long n = 0;
  if (text.empty() || text.size() > 19) return std::nullopt;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

RowProblem value_problem(std::string_view column, std::string_view why) {
  return {Refusal::kValue, std::string(column) + ": " + std::string(why)};
}

// A text field: UTF-8 is the device's business, but no control character and a sane length.
bool plain_text(std::string_view text) {
  // The cast matters where char is signed: the bytes of UTF-8 text from 0x80 up would be negative
  // and count as control characters.
  return text.size() <= kMaxTextChars &&
         std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// Relies on check_row having compared the number of fields, since the indexes are not checked
// again here.
std::variant<CheckedRow, RowProblem> check_session(const CsvRecord& f, const LogRules& rules) {
  const auto& names = SESSION_LOG_COLUMNS;
  if (f[column(names, "game")] != rules.game_key) return value_problem("game", "another game's key");
  const std::string& status = f[column(names, "status")];
  if (!session_status(status)) return value_problem("status", "neither completed nor stopped");
  for (std::string_view name : {"started_at", "ended_at"}) {
    if (!valid_log_time(f[column(names, name)])) return value_problem(name, "not YYYY-MM-DDTHH:MM:SS");
  }
  const auto duration = whole_number(f[column(names, "duration_seconds")]);
  if (!duration) return value_problem("duration_seconds", "not a whole number");
  const std::string& language = f[column(names, "language")];
  if (language.empty() || language.size() > 8 ||
      !std::all_of(language.begin(), language.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
    return value_problem("language", "not a language code");
  }
  // Filled in the order of SESSION_COUNTERS and read back through SessionCounter, so the two must
  // keep the same order.
  long long counts[SESSION_COUNTERS.size()];
  for (size_t i = 0; i < SESSION_COUNTERS.size(); ++i) {
    const auto n = whole_number(f[column(names, SESSION_COUNTERS[i])]);
    if (!n || *n < 0 || *n > kMaxGameAnswers) {
      return value_problem(SESSION_COUNTERS[i], "not a count from 0 to 100");
    }
    counts[i] = *n;
  }
  // Each count may be within its limit while the sum is not: 60 right and 50 wrong make 110 and
  // are refused, reported under wrong_actions.
  const long long answered = counts[static_cast<size_t>(SessionCounter::kCorrectActions)] +
                             counts[static_cast<size_t>(SessionCounter::kWrongActions)];
  if (answered > kMaxGameAnswers) return value_problem("wrong_actions", "more than 100 answers in one game");
  return CheckedRow{SessionFields{f[column(names, "started_at")], status, *duration,
                                  static_cast<int>(counts[static_cast<size_t>(SessionCounter::kScore)]),
                                  static_cast<int>(answered)}};
}

// Checks more columns than it returns: the prompt, options, input and numbering are tested for
// form, but only the game's start, the kind, the correctness and the response time go into
// AnswerFields.
std::variant<CheckedRow, RowProblem> check_answer(const CsvRecord& f, const LogRules& rules) {
  const auto& names = ANSWER_LOG_COLUMNS;
  for (std::string_view name : {"session_started_at", "answered_at"}) {
    if (!valid_log_time(f[column(names, name)])) return value_problem(name, "not YYYY-MM-DDTHH:MM:SS");
  }
  for (std::string_view name : {"answer_number", "level", "question"}) {
    const auto n = whole_number(f[column(names, name)]);
    if (!n || *n < 1 || *n > kMaxGameAnswers) return value_problem(name, "not a whole number from 1 to 100");
  }
  const std::string& kind = f[column(names, "kind")];
  if (std::find(rules.kinds.begin(), rules.kinds.end(), kind) == rules.kinds.end()) {
    return value_problem("kind", "not one of the game's question kinds");
  }
  for (std::string_view name : {"prompt", "options", "correct_option", "chosen_option"}) {
    if (!plain_text(f[column(names, name)])) return value_problem(name, "a control character or too long");
  }
  const std::string& correct = f[column(names, "correct")];
  if (correct != "0" && correct != "1") return value_problem("correct", "neither 0 nor 1");
  const auto response = whole_number(f[column(names, "response_ms")]);
  if (!response || *response < 0 || *response > kMaxResponseMs) {
    return value_problem("response_ms", "not milliseconds from 0 to a day");
  }
  const std::string& input = f[column(names, "input")];
  if (input != "keyboard" && input != "mouse" && input != "touch") {
    return value_problem("input", "not keyboard, mouse or touch");
  }
  return CheckedRow{AnswerFields{f[column(names, "session_started_at")], kind, correct == "1", *response}};
}

}  // namespace

std::string_view log_name(LogKind log) { return log == LogKind::kSessions ? "sessions" : "answers"; }

// The inverse of log_name; a name must match exactly, case included.
std::optional<LogKind> log_of(std::string_view name) {
  if (name == "sessions") return LogKind::kSessions;
  if (name == "answers") return LogKind::kAnswers;
  return std::nullopt;
}

std::string_view refusal_code(Refusal refusal) {
  // Has no default case, so compilers that warn about unhandled enumerators point out a new
  // Refusal without a code. The return after the switch covers a value outside the enumeration.
  switch (refusal) {
    case Refusal::kRecordId:
      return "record_id";
    case Refusal::kLog:
      return "log";
    case Refusal::kParticipant:
      return "participant";
    case Refusal::kTooLong:
      return "too_long";
    case Refusal::kNotCsv:
      return "not_csv";
    case Refusal::kColumns:
      return "columns";
    case Refusal::kValue:
      return "value";
    case Refusal::kRecordConflict:
      return "record_conflict";
  }
  return "value";
}

bool valid_record_id(std::string_view id) {
  // Compares ASCII ranges directly, so the result does not depend on the locale as isalnum would.
  return !id.empty() && id.size() <= MAX_RECORD_ID_CHARS && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
  });
}

bool valid_log_time(std::string_view t) {
  // The length is tested first, which keeps all the fixed positions read below in range.
  if (t.size() != 19 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':')
    return false;
  const auto digits = [&](size_t at, size_t n) -> std::optional<int> {
    int v = 0;
    for (size_t i = at; i < at + n; ++i) {
      if (t[i] < '0' || t[i] > '9') return std::nullopt;
      v = v * 10 + (t[i] - '0');
    }
    return v;
  };
  const auto y = digits(0, 4), mo = digits(5, 2), d = digits(8, 2), h = digits(11, 2), mi = digits(14, 2),
             s = digits(17, 2);
  if (!y || !mo || !d || !h || !mi || !s || *h > 23 || *mi > 59 || *s > 59) return false;
  // ok() knows the calendar: 2024-02-29 passes, 2023-02-29 and month 13 do not.
  return std::chrono::year_month_day{std::chrono::year{*y}, std::chrono::month{static_cast<unsigned>(*mo)},
                                     std::chrono::day{static_cast<unsigned>(*d)}}
      .ok();
}

std::variant<CheckedRow, RowProblem> check_row(LogKind log, std::string_view row, const LogRules& rules) {
  // Tested before parsing, so an oversized row costs no parsing.
  if (row.size() > MAX_ROW_BYTES) return RowProblem{Refusal::kTooLong, "longer than 8192 bytes"};
  const auto records = parse_csv(row);
  if (!records || records->size() != 1) {
    return RowProblem{Refusal::kNotCsv, "not one CSV record ended by CR LF"};
  }
  const CsvRecord& fields = records->front();
  const size_t expected = log == LogKind::kSessions ? SESSION_LOG_COLUMNS.size() : ANSWER_LOG_COLUMNS.size();
  // The checkers index fields by column position, so a record of another width must not get past
  // this point.
  if (fields.size() != expected) {
    return RowProblem{Refusal::kColumns,
                      std::to_string(fields.size()) + " fields, the log has " + std::to_string(expected)};
  }
  return log == LogKind::kSessions ? check_session(fields, rules) : check_answer(fields, rules);
}

}  // namespace boralmi::centre
