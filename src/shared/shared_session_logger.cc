/*
 * Holds the running session's metrics by name and writes them out as one CSV row at the end.
 * start() fills metrics with the standard counters at 0 and stores the language in metadata;
 * increment() and set_metric() reach an entry through find_metric(); finish() has make_row() pick
 * the logged values, resets everything and passes the row to file_. Metric changes and finish() do
 * nothing unless a session is active.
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

// Uses the same column list that make_row() must follow field by field, six fixed fields first and
// then the counters.
std::string header_record() { return csv_record(std::span<const std::string_view>(SESSION_LOG_COLUMNS)); }

}  // namespace

std::string session_log_file_name(std::string_view game_key) {
  return std::string(game_key) + "_sessions.csv";
}

std::string format_local_time(system_clock::time_point time) {
  const std::time_t seconds = system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(time));
  std::tm local{};
  // A time that cannot be converted gives an empty string, which leaves that field of the row
  // blank.
  if (localtime_r(&seconds, &local) == nullptr) return {};
  char text[64];  // room for any int fields, though real dates need 20
  // tm counts years from 1900 and months from 0, so tm_year 124 and tm_mon 0 print as 2024-01.
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

SessionLogger::SessionLogger(std::string key, fs::path dir)
    : SessionLogger(std::move(key), Options{.log_dir = std::move(dir)}) {}

SessionLogger::SessionLogger(std::string key, Options options)
    : game_key(std::move(key)),
      log_dir(options.log_dir),
      options_(with_defaults(std::move(options))),
      file_({.label = "session log",
             .file_name = session_log_file_name(game_key),
             .header = header_record(),
             .sidecar = columns_json(session_log_columns(game_key))},
            options_) {}

fs::path SessionLogger::log_path() const { return file_.path(); }

std::string SessionLogger::started_at_text() const {
  return active && started_at ? format_local_time(*started_at) : std::string();
}

void SessionLogger::start(std::string_view language) {
  try {
    if (FileStatus status = make_directories(log_dir); !status.ok()) {
      options_.on_error("session log: cannot create the log directory: " + status.error);
    }
  } catch (const std::exception& e) {
    options_.on_error(std::string("session log: ") + e.what());
  }
  active = true;
  started_at = options_.wall();
  started_steady_ = options_.steady();
  metrics.clear();
  for (std::string_view counter : SESSION_COUNTERS) metrics.emplace_back(counter, 0);
  metadata = {{"language", std::string(language)}};
}

// Finds a metric by a linear search and adds it at 0 if the name is new, so the result is never
// null. Callers use the pointer at once, before another insertion could move the entries.
int* SessionLogger::find_metric(std::string_view key) {
  auto it =
      std::find_if(metrics.begin(), metrics.end(), [&](const auto& entry) { return entry.first == key; });
  if (it == metrics.end()) {
    metrics.emplace_back(key, 0);
    return &metrics.back().second;
  }
  return &it->second;
}

void SessionLogger::increment(std::string_view key, int amount) {
  if (active) *find_metric(key) += amount;
}

void SessionLogger::set_metric(std::string_view key, int value) {
  if (active) *find_metric(key) = value;
}

std::string SessionLogger::make_row(std::string_view status) {
  const system_clock::time_point ended_at = options_.wall();
  // The monotonic clock, so that a wall clock set back during play cannot shorten the session.
  const auto elapsed = options_.steady() - started_steady_.value_or(steady_clock::time_point{});
  // The cast drops the fraction, so 59.9 s counts as 59, and max() keeps a negative span out of
  // the log.
  const long long duration =
      std::max<long long>(0, std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());

  std::vector<std::string> fields = {game_key,
                                     std::string(status),
                                     format_local_time(*started_at),
                                     format_local_time(ended_at),
                                     std::to_string(duration),
                                     metadata.contains("language") ? metadata.at("language") : "ko"};
  // Looks each counter up by name, so the columns stay in header order whatever order metrics has.
  // A missing counter is written as 0, and a metric outside SESSION_COUNTERS never reaches the
  // row.
  for (std::string_view counter : SESSION_COUNTERS) {
    auto it = std::find_if(metrics.begin(), metrics.end(),
                           [&](const auto& entry) { return entry.first == counter; });
    fields.push_back(std::to_string(it == metrics.end() ? 0 : it->second));
  }
  return csv_record(fields);
}

void SessionLogger::finish(std::string_view status) {
  // Also guards make_row(), which dereferences started_at without a check.
  if (!active || !started_at) return;
  std::optional<std::string> row;
  try {
    row = make_row(status);
  } catch (const std::exception& e) {
    file_.report(e.what());
  }
  // Reset whether or not the row could be built; a second finish() then returns at once instead of
  // logging the session twice.
  active = false;
  started_at.reset();
  started_steady_.reset();
  metrics.clear();
  metadata.clear();
  if (row) {
    file_.append(std::move(*row));
  } else {
    file_.flush_pending();
  }
}

}  // namespace boralmi
