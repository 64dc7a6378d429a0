/*
 * Collects the counters of one game session in memory and turns them into a single CSV row when
 * the session ends. start opens a session and zeroes the counters, increment and set_metric change
 * them only while it is active, and finish builds the row, clears the state and hands the row to
 * file_. Two clocks are read: the wall clock for the written start and end times, the steady clock
 * for the duration.
 */
#include "shared/shared_session_logger.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <exception>

#include "platform/files.h"
#include "shared/csv.h"
#include "shared/log_columns.h"

namespace boralmi {
namespace {

namespace fs = std::filesystem;
using std::chrono::steady_clock;
using std::chrono::system_clock;

std::string header_record() { return csv_record(std::span<const std::string_view>(SESSION_LOG_COLUMNS)); }

}  // namespace

// The index found becomes the enum value, so SESSION_STATUSES must list its texts in the order of
// SessionStatus.
std::optional<SessionStatus> session_status(std::string_view text) {
  for (size_t i = 0; i < SESSION_STATUSES.size(); ++i) {
    if (SESSION_STATUSES[i] == text) return static_cast<SessionStatus>(i);
  }
  return std::nullopt;
}

std::string session_log_file_name(std::string_view game_key) {
  return std::string(game_key) + "_sessions.csv";
}

std::string format_local_time(system_clock::time_point time) {
  // Flooring first fixes the second, since to_time_t may either round or truncate finer time
  // points.
  const std::time_t seconds = system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(time));
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return {};
  char text[64];  // room for any int fields, though real dates need 20
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

// Members are initialised in the order of their declaration, not of this list: game_key_, log_dir_
// and options_ must be declared before file_, and log_dir_ before options_, which moves from the
// parameter.
SessionLogger::SessionLogger(std::string key, Options options)
    : game_key_(std::move(key)),
      log_dir_(options.log_dir),
      options_(with_defaults(std::move(options))),
      file_({.label = "session log",
             .file_name = session_log_file_name(game_key_),
             .header = header_record(),
             .sidecar = columns_json(session_log_columns(game_key_))},
            options_) {}

fs::path SessionLogger::log_path() const { return file_.path(); }

std::string SessionLogger::started_at_text() const {
  return active_ && started_at_ ? format_local_time(*started_at_) : std::string();
}

// A directory that cannot be created is reported, but the session starts all the same and is
// counted. Starting again before finish drops the earlier counts without a row.
void SessionLogger::start(std::string_view language) {
  try {
    if (FileStatus status = make_directories(log_dir_); !status.ok()) {
      options_.on_error("session log: cannot create the log directory: " + status.error);
    }
  } catch (const std::exception& e) {
    options_.on_error(std::string("session log: ") + e.what());
  }
  active_ = true;
  started_at_ = options_.wall();
  started_steady_ = options_.steady();
  counters_.fill(0);
  language_ = language;
}

void SessionLogger::increment(SessionCounter counter, int amount) {
  if (active_) counters_[static_cast<size_t>(counter)] += amount;
}

void SessionLogger::set_metric(SessionCounter counter, int value) {
  if (active_) counters_[static_cast<size_t>(counter)] = value;
}

// Needs started_at_ to be set, which finish checks. The fields must stay in the order of the
// header's columns, with the counters last in the order of SessionCounter. Part seconds are cut
// off: 59.9 s is logged as 59.
std::string SessionLogger::make_row(SessionStatus status) {
  const system_clock::time_point ended_at = options_.wall();
  // The monotonic clock, so that a wall clock set back during play cannot shorten the session.
  const auto elapsed = options_.steady() - started_steady_.value_or(steady_clock::time_point{});
  const long long duration =
      std::max<long long>(0, std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());

  std::vector<std::string> fields = {game_key_,
                                     std::string(status_name(status)),
                                     format_local_time(*started_at_),
                                     format_local_time(ended_at),
                                     std::to_string(duration),
                                     language_};
  for (const int value : counters_) fields.push_back(std::to_string(value));
  return csv_record(fields);
}

// Does nothing without an active session, so a second call adds no second row.
void SessionLogger::finish(SessionStatus status) {
  if (!active_ || !started_at_) return;
  std::optional<std::string> row;
  try {
    row = make_row(status);
  } catch (const std::exception& e) {
    file_.report(e.what());
  }
  // Cleared only after make_row has read these fields, and before the file is touched, so the
  // session is closed whatever the write does.
  active_ = false;
  started_at_.reset();
  started_steady_.reset();
  counters_.fill(0);
  language_.clear();
  if (row) {
    file_.append(std::move(*row));
  } else {
    file_.flush_pending();
  }
}

}  // namespace boralmi
