#include "platform/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

namespace boralmi {
namespace {

namespace fs = std::filesystem;

// Opens `name` in `folder` for appending once no writer is creating it in place
// (see below); for reading too where the file allows it, so the writer can see how
// it ends.
FileDescriptor open_existing(int folder, const std::string& name) {
  // Where the folder cannot be locked, only the file's own lock guards a header written in place.
  const FolderLock no_creator(folder, FolderLock::Mode::shared);
  FileDescriptor fd = open_in(folder, name, O_RDWR | O_APPEND);
  if (fd.valid() || errno != EACCES) return fd;
  return open_in(folder, name, O_WRONLY | O_APPEND);
}

// Whether the first `size` bytes hold an odd number of double quotes; nothing
// when they cannot be read.
std::optional<bool> odd_quotes(int fd, off_t size) {
  bool odd = false;
  char block[65536];
  for (off_t at = 0; at < size;) {
    const auto want = static_cast<size_t>(std::min<off_t>(size - at, sizeof block));
    const ssize_t got = retry_on_eintr([&] { return ::pread(fd, block, want, at); });
    if (got <= 0) return std::nullopt;
    odd ^= (std::count(block, block + got, '"') % 2) != 0;
    at += got;
  }
  return odd;
}

// How the next record follows the file's `size` bytes (end_cut_row). Reads the
// whole file only when its last row was left unfinished, once after each such
// cut; a file that cannot be read (opened for writing only) gets nothing.
RowEnd row_end(int fd, off_t size) {
  char tail[4] = {};
  const off_t from = std::max<off_t>(0, size - 4);
  const auto length = static_cast<size_t>(size - from);
  if (size == 0 || ::pread(fd, tail, length, from) != static_cast<ssize_t>(length)) {
    return {static_cast<size_t>(size), {}};
  }
  if (tail[length - 1] == '\n') return {static_cast<size_t>(size), {}};
  return end_cut_row(std::string_view(tail, length), static_cast<size_t>(size),
                     odd_quotes(fd, size).value_or(false));
}

// Creates `name` in `folder` and writes `header` while holding the folder's lock,
// which every writer takes to open the file, so nobody opens it before the header is
// in. A header that cannot be written is removed with the file, still under the lock.
FileStatus create_in_place(int folder, const fs::path& file, std::string_view header) {
  const FolderLock creating(folder, FolderLock::Mode::exclusive);
  const std::string name = file.filename().string();
  FileDescriptor created = open_in(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_APPEND);
  if (!created.valid()) return errno == EEXIST ? FileStatus{} : file_failure(file, errno);
  // The file's own lock too, for writers on a folder that cannot be locked.
  (void)retry_on_eintr([&] { return ::flock(created.get(), LOCK_EX); });
  if (write_all(created.get(), header)) return {};
  const int err = errno;
  ::unlinkat(folder, name.c_str(), 0);
  return file_failure(file, err);
}

// Creates `file` holding `header`, unless another process creates it first. The
// header goes into a temporary file that is linked into place, so the file is
// never visible without its header; without hard links it is written in place.
FileStatus create_with_header(int folder, const fs::path& file, std::string_view header,
                              HeaderWrite header_write) {
  if (header_write == HeaderWrite::in_place) return create_in_place(folder, file, header);
  std::string temp;
  FileDescriptor temp_file;
  do {
    temp = temporary_name(file);
    temp_file = open_in(folder, temp, O_WRONLY | O_CREAT | O_EXCL);
  } while (!temp_file.valid() && errno == EEXIST);
  if (!temp_file.valid()) return file_failure(file, errno);
  if (!write_all(temp_file.get(), header)) {
    const int err = errno;
    ::unlinkat(folder, temp.c_str(), 0);
    return file_failure(file, err);
  }
  temp_file = FileDescriptor();
  const int linked = ::linkat(folder, temp.c_str(), folder, file.filename().c_str(), 0);
  const int link_err = errno;
  ::unlinkat(folder, temp.c_str(), 0);
  if (linked == 0 || link_err == EEXIST) return {};
  return create_in_place(folder, file, header);
}

// Appends under the file's lock; none when the file was removed while this writer
// waited for the lock (a creator whose header failed, or someone deleting the log):
// the caller then opens it afresh.
std::optional<FileStatus> append_locked(int fd, const fs::path& file, std::string_view record) {
  if (retry_on_eintr([&] { return ::flock(fd, LOCK_EX); }) != 0 && errno != ENOLCK && errno != EOPNOTSUPP) {
    return file_failure(file, errno);
  }
  struct stat info {};
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (regular && info.st_nlink == 0) return std::nullopt;
  off_t size = regular ? info.st_size : 0;
  std::string after_cut_row;
  if (regular && !record.empty()) {
    RowEnd end = row_end(fd, size);
    const auto keep = static_cast<off_t>(end.keep);
    if (keep != size && ::ftruncate(fd, keep) == 0) size = keep;
    if (!end.before.empty()) {
      after_cut_row = std::move(end.before);
      after_cut_row.append(record);
      record = after_cut_row;
    }
  }
  const ssize_t written = retry_on_eintr([&] { return ::write(fd, record.data(), record.size()); });
  if (written == static_cast<ssize_t>(record.size())) return FileStatus{};
  const int err = errno;
  if (written > 0 && regular) {
    // Drop the partial record; the lock keeps every other writer out meanwhile.
    // Should that fail too, the short write below is still what is reported.
    [[maybe_unused]] const int dropped = ::ftruncate(fd, size);
  }
  if (written < 0) return file_failure(file, err);
  return FileStatus{file.string() + ": short write (" + std::to_string(written) + " of " +
                    std::to_string(record.size()) + " bytes)"};
}

}  // namespace

FileStatus make_directories(const fs::path& dir, fs::path* created) { return make_folders(dir, created); }

FileStatus append_record(const fs::path& file, std::string_view header, std::string_view record,
                         HeaderWrite header_write) {
  const FileDescriptor folder = open_folder(file.parent_path());
  if (!folder.valid()) return file_failure(file, errno);
  const std::string name = file.filename().string();
  // Another process may delete the file around our open; try again a few times.
  for (int attempt = 0; attempt < 3; ++attempt) {
    FileDescriptor fd = open_existing(folder.get(), name);
    if (fd.valid()) {
      if (std::optional<FileStatus> status = append_locked(fd.get(), file, record)) return *status;
      continue;
    }
    if (errno != ENOENT) return file_failure(file, errno);
    if (FileStatus status = create_with_header(folder.get(), file, header, header_write); !status.ok())
      return status;
  }
  return file_failure(file, ENOENT);
}

// On disk the files last as they are written.
FileStatus keep_files(const fs::path&) { return {}; }

std::optional<FileStatus> move_stored_rows(const std::vector<RowMove>&) { return std::nullopt; }

}  // namespace boralmi
