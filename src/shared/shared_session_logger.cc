#include "shared/shared_session_logger.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <exception>
#include <iostream>

#include "platform/files.h"
#include "shared/csv.h"

namespace boralmi {
namespace {

namespace fs = std::filesystem;
using std::chrono::steady_clock;
using std::chrono::system_clock;

SessionLogger::Options with_defaults(SessionLogger::Options options) {
  if (!options.wall) options.wall = [] { return system_clock::now(); };
  if (!options.steady) options.steady = [] { return steady_clock::now(); };
  if (!options.on_error) options.on_error = [](const std::string& line) { std::cerr << line << '\n'; };
  return options;
}

std::string header_record() { return csv_record(std::span<const std::string_view>(SESSION_LOG_COLUMNS)); }

FileStatus append_in(const fs::path& dir, const std::string& file_name, const std::string& row) {
  FileStatus status = make_directories(dir);
  return status.ok() ? append_record(dir / file_name, header_record(), row) : status;
}

}  // namespace

std::string format_local_time(system_clock::time_point time) {
  const std::time_t seconds = system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(time));
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return {};
  char text[64];  // room for any int fields, though real dates need 20
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

SessionLogger::SessionLogger(std::string key, fs::path dir)
    : SessionLogger(std::move(key), Options{.log_dir = std::move(dir)}) {}

SessionLogger::SessionLogger(std::string key, Options options)
    : game_key(std::move(key)), log_dir(options.log_dir), options_(with_defaults(std::move(options))) {}

SessionLogger::~SessionLogger() {
  try {
    close();
  } catch (...) {
    // Nothing more can be done for the rows at this point.
  }
}

size_t SessionLogger::close() {
  if (pending_.empty()) return 0;
  flush_pending();
  const size_t lost = pending_.size();
  if (lost > 0) {
    options_.on_error("session log: " + std::to_string(lost) + " unwritten row(s) lost:");
    for (const std::string& row : pending_) options_.on_error(row.substr(0, row.size() - 2));
    pending_.clear();
  }
  return lost;
}

fs::path SessionLogger::log_path() const { return log_dir / (game_key + "_sessions.csv"); }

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
  const long long duration =
      std::max<long long>(0, std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());

  std::vector<std::string> fields = {game_key,
                                     std::string(status),
                                     format_local_time(*started_at),
                                     format_local_time(ended_at),
                                     std::to_string(duration),
                                     metadata.contains("language") ? metadata.at("language") : "ko"};
  for (std::string_view counter : SESSION_COUNTERS) {
    auto it = std::find_if(metrics.begin(), metrics.end(),
                           [&](const auto& entry) { return entry.first == counter; });
    fields.push_back(std::to_string(it == metrics.end() ? 0 : it->second));
  }
  return csv_record(fields);
}

void SessionLogger::finish(std::string_view status) {
  if (!active || !started_at) return;
  try {
    pending_.push_back(make_row(status));
  } catch (const std::exception& e) {
    options_.on_error(std::string("session log: ") + e.what());
  }
  active = false;
  started_at.reset();
  started_steady_.reset();
  metrics.clear();
  metadata.clear();
  flush_pending();
}

bool SessionLogger::write_row(const std::string& row) {
  const std::string file_name = log_path().filename().string();
  const FileStatus status = append_in(log_dir, file_name, row);
  if (status.ok()) return true;
  // One line per failed row: why the log directory refused it, and where the row went.
  std::string line = "session log: cannot write " + log_path().string() + ": " + status.error;
  const std::optional<fs::path> fallback = options_.fallback_dir ? options_.fallback_dir() : std::nullopt;
  if (fallback && *fallback != log_dir) {
    const FileStatus second = append_in(*fallback, file_name, row);
    if (second.ok()) {
      options_.on_error(line + "; written to " + (*fallback / file_name).string() + " instead");
      return true;
    }
    line += "; fallback " + second.error;
  }
  options_.on_error(line + "; " + std::to_string(pending_.size()) +
                    " row(s) kept in memory for a later attempt");
  return false;
}

void SessionLogger::flush_pending() {
  try {
    while (!pending_.empty()) {
      if (!write_row(pending_.front())) return;
      pending_.erase(pending_.begin());
    }
  } catch (const std::exception& e) {
    options_.on_error(std::string("session log: ") + e.what());
  }
}

}  // namespace boralmi
