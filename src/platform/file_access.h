// The POSIX calls under the logs and the players' files, in both builds: every
// file and folder opened from the root down with O_NOFOLLOW, one part of its
// path at a time (openat), so that no symbolic link anywhere on the path is
// followed; a link met on the way is an error (ELOOP or ENOTDIR), as for a
// folder that cannot be used. Callers resolve their own root folder once
// (resolve_folder) and name everything below it. Reading whole, replacing
// whole, locking files and folders, and the temporary files a replacement
// leaves when killed.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace boralmi {

// Outcome of a file service: success, or one line naming the path and the reason.
struct FileStatus {
  std::string error;  // empty on success
  bool ok() const { return error.empty(); }
};

// "<path>: <strerror(err)>"
FileStatus file_failure(const std::filesystem::path& path, int err);

// Owns one file descriptor; closing it leaves errno as it was.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor();
  FileDescriptor(FileDescriptor&& other) noexcept;
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_;
};

// `dir` with every symbolic link in it resolved, as far as it exists (the rest
// appended as it is): a root folder that is itself a link, or lies under one,
// is taken where the link points, once, before anything below it is opened.
std::filesystem::path resolve_folder(const std::filesystem::path& dir);

// Opens the folder `dir` (for reading, flock and the *at calls) without
// following a link; invalid with errno set when it cannot.
FileDescriptor open_folder(const std::filesystem::path& dir);
// Opens `name` in the opened folder `folder` with `flags`, never following a link.
FileDescriptor open_in(int folder, const std::string& name, int flags, mode_t mode = 0666);
// Opens `file` with `flags`, following no link in any part of its path.
FileDescriptor open_file(const std::filesystem::path& file, int flags, mode_t mode = 0666);

// Creates `dir` and every missing parent, following no link; an existing folder
// is accepted. `created`, when given, gets the first folder this call made
// (empty when it made none), so that a caller can take them away again.
FileStatus make_folders(const std::filesystem::path& dir, std::filesystem::path* created = nullptr);
// Removes the folders from `dir` up to `created` (made by make_folders) that are
// still empty, deepest first.
void remove_empty_folders(const std::filesystem::path& dir, const std::filesystem::path& created);

// Repeats a system call that was interrupted by a signal before it did anything.
template <typename Call>
auto retry_on_eintr(Call call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result == -1 && errno == EINTR);
  return result;
}

// Writes all of `data`, going on after a partial write: only for a file that no
// other writer can reach yet.
bool write_all(int fd, std::string_view data);
// The whole of an open file, read from its start; nothing with errno set.
std::optional<std::string> read_all(int fd);
// The whole of `file`; nothing with errno set (ENOENT: there is none).
std::optional<std::string> read_whole_file(const std::filesystem::path& file);
// An exclusive flock, waited for; true also where the file system has no locks.
bool lock_exclusive(int fd);
// Whether `path` names an entry of any kind (a link itself included).
bool entry_exists(const std::filesystem::path& path);
// Renames `file` to "<file>.<tag>-<n>" beside it, with the first n from 1 that
// no entry has, so that a later one never overwrites it; `aside` gets the new path.
FileStatus set_aside(const std::filesystem::path& file, std::string_view tag, std::filesystem::path& aside);
// Removes `file` (not a folder) and flushes its folder's entries to the disk.
FileStatus remove_file(const std::filesystem::path& file);

// An flock on a folder for the guard's life: exclusive, or shared. Changes to
// the players' list and moves of a game take the players' folder's; creating a
// log in place takes the log folder's. locked() is true also where the file
// system has no locks; when false, errno says why.
class FolderLock {
 public:
  enum class Mode { shared, exclusive };
  // Opens `dir` (following no link) and locks it, waiting for the lock.
  explicit FolderLock(const std::filesystem::path& dir, Mode mode = Mode::exclusive);
  // Locks the open folder `folder`, which the caller keeps open for the guard's life.
  FolderLock(int folder, Mode mode);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  bool locked() const { return locked_; }

 private:
  void lock(Mode mode);

  FileDescriptor owned_;  // the folder, when the guard opened it
  int folder_ = -1;
  bool locked_ = false;
  bool held_ = false;  // an flock was taken, and is given back at the end
};

// A file opened for reading and appending (following no link) and held under an
// exclusive flock for the object's life, against every writer of the logs. A
// file renamed over while this waited for the lock is opened afresh, so the
// lock is always on the file that the path names.
class LockedFile {
 public:
  // Opens and locks `file`. A missing file is no error: exists() is then false.
  FileStatus open(const std::filesystem::path& file);
  bool exists() const { return fd_.valid(); }
  int fd() const { return fd_.get(); }
  // The file's size now; nothing with errno set when it cannot be told.
  std::optional<uint64_t> size() const;
  // Up to `length` bytes from `offset` on (all of them by default).
  std::optional<std::string> read(uint64_t offset, uint64_t length = UINT64_MAX) const;
  // Cuts the file to its first `size` bytes, and flushes it to the disk.
  FileStatus truncate(uint64_t size);
  // Writes `bytes` at the end in one write, and flushes the file to the disk. A
  // short write is a failure and is taken back out.
  FileStatus append(std::string_view bytes);

 private:
  std::filesystem::path file_;
  FileDescriptor fd_;
};

// A fresh name beside `file` for a temporary file of this process:
// ".<file name>.<pid>.<n>.tmp".
std::string temporary_name(const std::filesystem::path& file);
// Replaces `file` whole: written to a temporary file beside it and flushed to
// the disk, renamed over it, the folder flushed. On failure `file` is as it was
// and no temporary file is left.
FileStatus replace_file(const std::filesystem::path& file, std::string_view bytes);

// A temporary file written beside its file and flushed, waiting to take its place.
struct StagedFile {
  std::filesystem::path file;  // the file it is for
  std::string temp_name;       // its name in the same folder; empty: none
};
// Writes `bytes` to a new temporary file beside `file`.
FileStatus stage_file(const std::filesystem::path& file, std::string_view bytes, StagedFile& staged);
// Puts the staged file in its place: renamed over the file, or, with
// `only_if_new`, linked where there is no file yet (EEXIST when there is); the
// temporary name is gone afterwards either way.
FileStatus commit_staged(StagedFile& staged, bool only_if_new = false);
// Flushes a folder's entries (a rename in it) to the disk.
void sync_folder(const std::filesystem::path& dir);

// How a record comes after a file whose last row was left unfinished (by a
// writer killed inside write(2), or a hand edit), so that every CSV reader
// (Python's csv, pandas, a spreadsheet) takes the record as one of its own: a
// character cut in two at the end is taken off (it would make the text no UTF-8
// at all), an open quoted field is closed, and the line ended. A file that ends
// in a line feed needs nothing.
struct RowEnd {
  size_t keep = 0;     // the bytes of the file to keep
  std::string before;  // what to write before the record
};
// `tail` is the file's last bytes (four, or all of a shorter file), `size` its
// length, `quoted` whether it holds an odd number of double quotes (every quote
// of a record written whole comes in a pair, so it then ends inside quotes).
RowEnd end_cut_row(std::string_view tail, size_t size, bool quoted);

// Removes the temporary files in `dir` (not below it) that processes no longer
// running left there: a replacement, a header or a move killed midway. A file
// of a process that still runs is left to it. Returns how many were removed.
int remove_stale_temporaries(const std::filesystem::path& dir);

}  // namespace boralmi
