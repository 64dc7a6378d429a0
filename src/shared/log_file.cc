#include "shared/log_file.h"

#include <cstdio>
#include <exception>

#include "platform/files.h"
#include "shared/log_columns.h"

namespace boralmi {
namespace {

namespace fs = std::filesystem;

// A folder made for the row is taken away again when the row is not written (a
// full disk), so that a failed write leaves no empty folder behind.
FileStatus append_in(const fs::path& dir, const std::string& file_name, const std::string& header,
                     const std::string& row) {
  fs::path created;
  FileStatus status = make_directories(dir, &created);
  if (status.ok()) status = append_record(dir / file_name, header, row);
  if (!status.ok()) remove_empty_folders(dir, created);
  return status;
}

}  // namespace

LogOptions with_defaults(LogOptions options) {
  if (!options.wall) options.wall = [] { return std::chrono::system_clock::now(); };
  if (!options.steady) options.steady = [] { return std::chrono::steady_clock::now(); };
  if (!options.on_error)
    options.on_error = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
  return options;
}

LogFile::LogFile(Setup setup, const LogOptions& options)
    : setup_(std::move(setup)),
      dir_(options.log_dir),
      fallback_dir_(options.fallback_dir),
      on_error_(options.on_error) {}

LogFile::~LogFile() {
  try {
    close();
  } catch (...) {
    // Nothing more can be done for the rows at this point.
  }
}

size_t LogFile::close() {
  if (pending_.empty()) return 0;
  flush_pending();
  const size_t lost = pending_.size();
  if (lost > 0) {
    report(std::to_string(lost) + " unwritten row(s) lost:");
    for (const std::string& row : pending_) on_error_(row.substr(0, row.size() - 2));
    pending_.clear();
  }
  return lost;
}

void LogFile::report(const std::string& message) const { on_error_(setup_.label + ": " + message); }

void LogFile::append(std::string record) {
  try {
    pending_.push_back(std::move(record));
  } catch (const std::exception& e) {
    report(e.what());
    return;
  }
  flush_pending();
}

bool LogFile::write_row(const std::string& row) {
  const FileStatus status = append_in(dir_, setup_.file_name, setup_.header, row);
  if (status.ok()) {
    ensure_sidecar(dir_);
    return true;
  }
  // One line per failed row: why the log directory refused it, and where the row went.
  std::string line = "cannot write " + path().string() + ": " + status.error;
  const std::optional<fs::path> fallback = fallback_dir_ ? fallback_dir_() : std::nullopt;
  if (fallback && *fallback != dir_) {
    const FileStatus second = append_in(*fallback, setup_.file_name, setup_.header, row);
    if (second.ok()) {
      report(line + "; written to " + (*fallback / setup_.file_name).string() + " instead");
      ensure_sidecar(*fallback);
      return true;
    }
    line += "; fallback " + second.error;
  }
  report(line + "; " + std::to_string(pending_.size()) + " row(s) kept in memory for a later attempt");
  return false;
}

void LogFile::flush_pending() {
  try {
    while (!pending_.empty()) {
      if (!write_row(pending_.front())) return;
      pending_.erase(pending_.begin());
    }
  } catch (const std::exception& e) {
    report(e.what());
  }
}

// The description is written once, beside a log that has none: when the log is
// created, and at the first row after it went missing (as beside logs older than it).
void LogFile::ensure_sidecar(const fs::path& dir) const {
  if (setup_.sidecar.empty()) return;
  const fs::path file = dir / sidecar_name(setup_.file_name);
  if (entry_exists(file)) return;
  // An empty record: the call creates the file whole with the text as its header,
  // and leaves a file that another copy of the game made meanwhile as it is.
  const FileStatus status = append_record(file, setup_.sidecar, "");
  if (!status.ok()) report("cannot write the column description " + status.error);
}

}  // namespace boralmi
