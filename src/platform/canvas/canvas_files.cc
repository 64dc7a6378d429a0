// The file services of the browser build. The logs are the page's: each row
// goes to its log store, which commits it to IndexedDB as a record of its own
// at once and keeps the log's file in the memory file system for reading. Any
// other file (a log's column description) lives in the memory file system for
// the page's life.
#include <cstdio>
#include <memory>
#include <system_error>

#include "platform/canvas/canvas_js.h"
#include "platform/files.h"

namespace boralmi {
namespace {

namespace fs = std::filesystem;

FileStatus append_in_memory(const fs::path& file, std::string_view header, std::string_view record) {
  std::error_code error;
  const bool existed = fs::exists(file, error);
  // C's streams, not C++'s: those bring the whole of the library's locales into the program.
  const std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(file.c_str(), "ab"), &std::fclose);
  bool written = out != nullptr;
  if (written && !existed) written = std::fwrite(header.data(), 1, header.size(), out.get()) == header.size();
  if (written) written = std::fwrite(record.data(), 1, record.size(), out.get()) == record.size();
  if (!written || std::fflush(out.get()) != 0) return {file.string() + ": cannot write"};
  return {};
}

}  // namespace

FileStatus make_directories(const fs::path& dir, fs::path* created) {
  std::error_code error;
  if (created) {
    // The first missing folder on the way down is the first one made.
    created->clear();
    for (fs::path folder = dir; !folder.empty() && !fs::exists(folder, error);
         folder = folder.parent_path()) {
      *created = folder;
      if (folder == folder.parent_path()) break;
    }
  }
  fs::create_directories(dir, error);
  if (error) return {dir.string() + ": " + error.message()};
  return {};
}

FileStatus append_record(const fs::path& file, std::string_view header, std::string_view record,
                         HeaderWrite) {
  if (canvas::js::storage_append(file.string(), std::string(record))) return {};
  return append_in_memory(file, header, record);
}

FileStatus keep_files(const fs::path& dir) {
  if (canvas::js::storage_keep_files(dir.string())) return {};
  return {dir.string() + ": kept only while the page is open"};
}

std::optional<FileStatus> move_stored_rows(const std::vector<RowMove>& moves) {
  return FileStatus{canvas::js::storage_move_rows(moves)};
}

}  // namespace boralmi
