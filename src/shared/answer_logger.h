// The answers log: one CSV row per answer, appended when the answer is given, to
// "<game_key>_answers.csv" beside the session log and under the same rules.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/log_columns.h"
#include "shared/log_file.h"

namespace boralmi {

// The thirteen columns of the answers log, in order.
inline constexpr std::array<std::string_view, 13> ANSWER_LOG_COLUMNS = {
    "session_started_at", "answer_number", "level",   "question",    "kind",  "prompt",     "options",
    "correct_option",     "chosen_option", "correct", "response_ms", "input", "answered_at"};

// "<game_key>_answers.csv", the answers log's file name.
std::string answer_log_file_name(std::string_view game_key);

// How an answer was given.
enum class AnswerInput { kKeyboard, kMouse, kTouch };

// "keyboard", "mouse" or "touch".
std::string_view input_name(AnswerInput input);

// One answer as the controller knows it; the logger adds the time it is written.
struct AnswerRecord {
  std::string session_started_at{};    // SessionLogger::started_at_text() of the running session
  int answer_number = 0;               // 1, 2, ... within the session
  int level = 0;                       // from 1
  int question = 0;                    // from 1, within the level
  std::string kind{};                  // the trial kind's name, as "cheaper"
  std::vector<std::string> prompt{};   // the question's lines
  std::vector<std::string> options{};  // in the order shown
  std::string correct_option{};
  std::string chosen_option{};
  bool correct = false;
  long long response_ms = 0;  // from the question first shown to the answer, monotonic clock
  AnswerInput input = AnswerInput::kKeyboard;
};

// Writes each answer at once: a crash loses at most the answer in flight.
// File system failures never escape; they are handled as in the session log.
class AnswerLogger {
 public:
  // `kinds` are the values of the `kind` column, for the column description.
  AnswerLogger(std::string game_key, LogOptions options, std::vector<ColumnLevel> kinds);

  // Starts the response clock: a new question is on screen.
  void question_shown();
  // Milliseconds on the monotonic clock since question_shown(), never negative; 0 before it.
  long long response_ms() const;

  // Appends the answer's row, stamped with the local time now, after any kept rows.
  void record(const AnswerRecord& answer);
  // Retries rows kept after failed writes, oldest first.
  void flush_pending() { file_.flush_pending(); }
  size_t pending_rows() const { return file_.pending_rows(); }
  // The last attempt at kept rows: those it cannot write are named on the error
  // sink as lost and dropped. Returns how many were lost.
  size_t close() { return file_.close(); }

  // log_dir / (game_key + "_answers.csv")
  std::filesystem::path log_path() const { return file_.path(); }

 private:
  LogOptions options_;
  LogFile file_;
  std::optional<std::chrono::steady_clock::time_point> shown_at_;
};

// The row of `answer` answered at `answered_at` (local time text), CR LF included.
std::string answer_row(const AnswerRecord& answer, std::string_view answered_at);

}  // namespace boralmi
