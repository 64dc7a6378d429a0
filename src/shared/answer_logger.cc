#include "shared/answer_logger.h"

#include <algorithm>
#include <exception>
#include <span>

#include "shared/csv.h"
#include "shared/shared_session_logger.h"

namespace boralmi {
namespace {

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string text;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += separator;
    text += parts[i];
  }
  return text;
}

}  // namespace

std::string answer_log_file_name(std::string_view game_key) { return std::string(game_key) + "_answers.csv"; }

std::string_view input_name(AnswerInput input) {
  switch (input) {
    case AnswerInput::kKeyboard:
      return "keyboard";
    case AnswerInput::kMouse:
      return "mouse";
    case AnswerInput::kTouch:
      return "touch";
  }
  return {};
}

std::string answer_row(const AnswerRecord& answer, std::string_view answered_at) {
  const std::string fields[] = {answer.session_started_at,
                                std::to_string(answer.answer_number),
                                std::to_string(answer.level),
                                std::to_string(answer.question),
                                answer.kind,
                                joined(answer.prompt, " / "),
                                joined(answer.options, " | "),
                                answer.correct_option,
                                answer.chosen_option,
                                answer.correct ? "1" : "0",
                                std::to_string(answer.response_ms),
                                std::string(input_name(answer.input)),
                                std::string(answered_at)};
  static_assert(std::size(fields) == ANSWER_LOG_COLUMNS.size());
  return csv_record(std::span<const std::string>(fields));
}

AnswerLogger::AnswerLogger(std::string game_key, LogOptions options, std::vector<ColumnLevel> kinds)
    : options_(with_defaults(std::move(options))),
      file_({.label = "answers log",
             .file_name = answer_log_file_name(game_key),
             .header = csv_record(std::span<const std::string_view>(ANSWER_LOG_COLUMNS)),
             .sidecar = columns_json(answer_log_columns(kinds))},
            options_) {}

void AnswerLogger::question_shown() { shown_at_ = options_.steady(); }

long long AnswerLogger::response_ms() const {
  if (!shown_at_) return 0;
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(options_.steady() - *shown_at_);
  return std::max<long long>(0, elapsed.count());
}

void AnswerLogger::record(const AnswerRecord& answer) {
  std::string row;
  try {
    row = answer_row(answer, format_local_time(options_.wall()));
  } catch (const std::exception& e) {
    file_.report(e.what());
    file_.flush_pending();
    return;
  }
  file_.append(std::move(row));
}

}  // namespace boralmi
