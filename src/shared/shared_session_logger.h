// The session log: the counters of a running play session, and one CSV row per
// finished session appended to "<game_key>_sessions.csv" in the log directory.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shared/log_file.h"

namespace boralmi {

// Name of the log directory under the resource base directory.
inline constexpr std::string_view SESSION_LOG_DIR_NAME = "session_logs";

// The counters every session starts with at 0, in the order of their columns.
enum class SessionCounter { kLevelsCleared, kCorrectActions, kWrongActions, kHintsUsed, kRestarts, kScore };

// The counters' column names, in the order of SessionCounter.
inline constexpr std::array<std::string_view, 6> SESSION_COUNTERS = {
    "levels_cleared", "correct_actions", "wrong_actions", "hints_used", "restarts", "score"};
static_assert(static_cast<size_t>(SessionCounter::kScore) + 1 == SESSION_COUNTERS.size());

// How a session ended: it reached the final result after the last level, or
// it ended before that (the window closed, the player stopped, the program or
// the page went away).
enum class SessionStatus { kCompleted, kStopped };

// The status column's texts, in the order of SessionStatus.
inline constexpr std::array<std::string_view, 2> SESSION_STATUSES = {"completed", "stopped"};
static_assert(static_cast<size_t>(SessionStatus::kStopped) + 1 == SESSION_STATUSES.size());

inline std::string_view status_name(SessionStatus status) {
  return SESSION_STATUSES[static_cast<size_t>(status)];
}
// The status a row's text names; nothing for any other text.
std::optional<SessionStatus> session_status(std::string_view text);

// The twelve columns of the log file, in order.
inline constexpr std::array<std::string_view, 12> SESSION_LOG_COLUMNS = {
    "game",           "status",          "started_at",    "ended_at",   "duration_seconds", "language",
    "levels_cleared", "correct_actions", "wrong_actions", "hints_used", "restarts",         "score"};

// "<game_key>_sessions.csv", the session log's file name.
std::string session_log_file_name(std::string_view game_key);

// Local wall-clock time as YYYY-MM-DDTHH:MM:SS, the fraction of a second cut off.
std::string format_local_time(std::chrono::system_clock::time_point time);

// Writes nothing during a session; finish() appends one row. File system
// failures never escape: they are reported on the error sink, the row goes to
// the fallback directory, and failing that it is kept for a later attempt.
// Idle until start(); start() during a session begins a new one, the old one
// unwritten.
class SessionLogger {
 public:
  using WallClock = std::function<std::chrono::system_clock::time_point()>;  // local wall clock source
  using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;
  using ErrorSink = std::function<void(const std::string& line)>;  // default: one line to std::cerr
  using Options = LogOptions;

  SessionLogger(std::string game_key, Options options);
  SessionLogger(const SessionLogger&) = delete;
  SessionLogger& operator=(const SessionLogger&) = delete;

  // Begins a new session, every counter 0, discarding a running one unwritten;
  // creates the log directory.
  void start(std::string_view language = "ko");
  // Counter changes; ignored while no session runs.
  void increment(SessionCounter counter, int amount = 1);
  void set_metric(SessionCounter counter, int value);
  // Appends the running session's row with `status` and goes idle; ignored while idle.
  void finish(SessionStatus status);
  // Retries rows kept after failed writes, oldest first: log directory, then fallback.
  void flush_pending() { file_.flush_pending(); }
  size_t pending_rows() const { return file_.pending_rows(); }
  // The last attempt at kept rows: those it cannot write are named on the error
  // sink as lost and dropped. Returns how many were lost.
  size_t close() { return file_.close(); }

  const std::string& game_key() const { return game_key_; }
  bool active() const { return active_; }
  // When the running session started, at full precision; none while idle.
  std::optional<std::chrono::system_clock::time_point> started_at() const { return started_at_; }
  // The running session's `started_at` as its row writes it (the answers log's
  // join key); empty while idle.
  std::string started_at_text() const;
  // A counter of the running session; 0 while idle.
  int counter(SessionCounter counter) const { return counters_[static_cast<size_t>(counter)]; }

  // log_dir / (game_key + "_sessions.csv")
  std::filesystem::path log_path() const;

 private:
  std::string make_row(SessionStatus status);

  std::string game_key_;
  std::filesystem::path log_dir_;
  Options options_;
  bool active_ = false;
  std::optional<std::chrono::system_clock::time_point> started_at_;
  std::optional<std::chrono::steady_clock::time_point> started_steady_;
  std::array<int, SESSION_COUNTERS.size()> counters_{};  // by SessionCounter
  std::string language_;  // the session's metadata: its language, as start() was given it
  // Fixed at construction to log_dir; at destruction it makes a last attempt at
  // kept rows and reports any it cannot write.
  LogFile file_;
};

}  // namespace boralmi
