// One append-only CSV log file, as both logs keep theirs: the header written
// once, when the file is created; each record appended whole, under a lock; the
// column description written beside the file wherever it is missing; a record
// the log folder refuses sent to the fallback folder, and one refused there too
// kept in memory and retried, oldest first. Nothing throws into the game: each
// failure is one line on the error sink.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace boralmi {

// Where a log goes, and the clocks and error sink its logger uses.
struct LogOptions {
  std::filesystem::path log_dir{};
  // Second place for rows the log directory refuses (the per-user data directory).
  std::function<std::optional<std::filesystem::path>()> fallback_dir{};
  std::function<std::chrono::system_clock::time_point()> wall{};    // default: system_clock::now
  std::function<std::chrono::steady_clock::time_point()> steady{};  // default: steady_clock::now
  std::function<void(const std::string& line)> on_error{};          // default: one line to std::cerr
};

// `options` with every empty clock and sink set to its default.
LogOptions with_defaults(LogOptions options);

class LogFile {
 public:
  struct Setup {
    std::string label;      // names the log in messages, as "session log"
    std::string file_name;  // in the log directory, as "g_sessions.csv"
    std::string header;     // the header record, CR LF included
    std::string sidecar;    // the column description's JSON text; empty: none
  };

  // `options` must have its defaults set.
  LogFile(Setup setup, const LogOptions& options);
  // Calls close().
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // Queues `record` (CR LF included) behind the kept ones and writes them all.
  void append(std::string record);
  // Writes kept rows, oldest first, until one fails: log directory, then fallback.
  void flush_pending();
  size_t pending_rows() const { return pending_.size(); }
  // The last attempt at kept rows: those it cannot write are named on the error
  // sink as lost and dropped. Returns how many were lost.
  size_t close();

  // One line on the error sink, behind the log's label.
  void report(const std::string& message) const;

  std::filesystem::path path() const { return dir_ / setup_.file_name; }

 private:
  bool write_row(const std::string& row);
  void ensure_sidecar(const std::filesystem::path& dir) const;

  Setup setup_;
  std::filesystem::path dir_;
  std::function<std::optional<std::filesystem::path>()> fallback_dir_;
  std::function<void(const std::string&)> on_error_;
  std::vector<std::string> pending_;  // formatted records not yet written anywhere
};

}  // namespace boralmi
