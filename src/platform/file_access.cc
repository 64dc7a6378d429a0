/*
 * Works on a file through the descriptor of its folder: open_folder walks there part by part, and
 * the opens, renames, links and unlinks that follow name only the last part, relative to that
 * descriptor. Failures travel in errno until file_failure turns them into a FileStatus, so cleanup
 * between a failed call and its report must preserve errno. A replacement has a fixed order:
 * stage_file writes and flushes a temporary file, commit_staged puts it in place, and sync_folder
 * flushes the folder. Changes made to a file where it stands rely on flock instead, through
 * LockedFile. The names built by temporary_name are parsed again by temporary_owner, so the two
 * must change together.
 */
#include "platform/file_access.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

namespace boralmi {
namespace {

namespace fs = std::filesystem;

// A folder passed through on the way down: only searched, so O_PATH where there
// is one (it needs no read permission on the folder).
#if defined(O_PATH) && !defined(__EMSCRIPTEN__)
constexpr int kPassFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#else
constexpr int kPassFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#endif
// The folder finally asked for is opened for real, because flock and fsync do not work on an
// O_PATH descriptor.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The parts of `dir` below its root, without empty and "." parts.
std::vector<std::string> parts_of(const fs::path& dir) {
  std::vector<std::string> parts;
  // "/var//log/./a/" gives var, log, a. A ".." part is kept and handed to openat like a name.
  for (const fs::path& part : dir.relative_path()) {
    if (!part.empty() && part != ".") parts.push_back(part.string());
  }
  return parts;
}

FileDescriptor open_start(const fs::path& dir, int flags) {
  return FileDescriptor(retry_on_eintr([&] { return ::open(dir.is_absolute() ? "/" : ".", flags); }));
}

// The digits of `text`, as a process id; nothing for any other text.
std::optional<pid_t> pid_of(std::string_view text) {
  // Nine digits at most keep the value at or below 999999999, which fits a 32-bit pid_t, so the
  // sum below cannot overflow.
  if (text.empty() || text.size() > 9) return std::nullopt;
  pid_t pid = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

bool all_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The process that made a temporary file named `name`: ".<file>.<pid>.<n>.tmp",
// or, as earlier versions named them, "<file>.new-<pid>-<n>"; nothing for any other name.
std::optional<pid_t> temporary_owner(std::string_view name) {
  // Parsed from the right, since the file's own name may hold dots: ".save.json.412.7.tmp" loses
  // ".tmp", then the serial 7, and the digits after the last remaining dot give 412.
  if (name.starts_with('.') && name.ends_with(".tmp")) {
    std::string_view rest = name.substr(0, name.size() - 4);
    const size_t serial = rest.rfind('.');
    if (serial == std::string_view::npos || !all_digits(rest.substr(serial + 1))) return std::nullopt;
    rest = rest.substr(0, serial);
    const size_t pid = rest.rfind('.');
    // A dot at position 0 is the leading one, so no file name stands before the process id, as in
    // ".412.7.tmp".
    if (pid == std::string_view::npos || pid == 0) return std::nullopt;
    return pid_of(rest.substr(pid + 1));
  }
  const size_t marker = name.rfind(".new-");
  if (marker == std::string_view::npos || marker == 0) return std::nullopt;
  const std::string_view rest = name.substr(marker + 5);
  const size_t dash = rest.find('-');
  if (dash == std::string_view::npos || !all_digits(rest.substr(dash + 1))) return std::nullopt;
  return pid_of(rest.substr(0, dash));
}

}  // namespace

FileStatus file_failure(const fs::path& path, int err) { return {path.string() + ": " + std::strerror(err)}; }

FileDescriptor::~FileDescriptor() {
  if (fd_ < 0) return;
  // Functions here return while a local descriptor is still open, and their callers read errno
  // after this destructor has run.
  const int err = errno;
  ::close(fd_);
  errno = err;
}

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  // The old descriptor moves into `other` and is closed when that object dies. In open_folder this
  // keeps the parent folder open until openat has used it.
  std::swap(fd_, other.fd_);
  return *this;
}

fs::path resolve_folder(const fs::path& dir) {
  std::error_code error;
  fs::path resolved = fs::weakly_canonical(dir, error);
  // When resolving fails the path goes back as given; a link still in it is then refused by
  // open_folder.
  return error || resolved.empty() ? dir : resolved;
}

FileDescriptor open_folder(const fs::path& dir) {
  const std::vector<std::string> parts = parts_of(dir);
  // With no parts ("/", "." or an empty path) the starting folder is itself the result and needs
  // the full flags. An empty path is what parent_path() gives for a bare file name.
  FileDescriptor at = open_start(dir, parts.empty() ? kFolderFlags : kPassFlags);
  for (size_t i = 0; i < parts.size() && at.valid(); ++i) {
    const int flags = i + 1 == parts.size() ? kFolderFlags : kPassFlags;
    at = FileDescriptor(retry_on_eintr([&] { return ::openat(at.get(), parts[i].c_str(), flags); }));
  }
  return at;
}

FileDescriptor open_in(int folder, const std::string& name, int flags, mode_t mode) {
  return FileDescriptor(
      retry_on_eintr([&] { return ::openat(folder, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode); }));
}

FileDescriptor open_file(const fs::path& file, int flags, mode_t mode) {
  const FileDescriptor folder = open_folder(file.parent_path());
  if (!folder.valid()) return FileDescriptor();
  return open_in(folder.get(), file.filename().string(), flags, mode);
}

FileStatus make_folders(const fs::path& dir, fs::path* created) {
  if (created) created->clear();
  const std::vector<std::string> parts = parts_of(dir);
  fs::path built = dir.is_absolute() ? dir.root_path() : fs::path();
  FileDescriptor at = open_start(dir, kPassFlags);
  if (!at.valid()) return file_failure(built.empty() ? fs::path(".") : built, errno);
  for (const std::string& part : parts) {
    built /= part;
    FileDescriptor next(retry_on_eintr([&] { return ::openat(at.get(), part.c_str(), kPassFlags); }));
    // Opening comes first and creating only follows ENOENT, so folders that already exist need no
    // write permission on their parent.
    if (!next.valid() && errno == ENOENT) {
      if (::mkdirat(at.get(), part.c_str(), 0777) == 0) {
        // Only the topmost new folder is recorded: for /a/b/c where just /a exists, `created`
        // becomes /a/b.
        if (created && created->empty()) *created = built;
      } else if (errno != EEXIST) {
        return file_failure(built, errno);
      }
      // Made here, or by another process meanwhile: it must be a folder still.
      next = FileDescriptor(retry_on_eintr([&] { return ::openat(at.get(), part.c_str(), kPassFlags); }));
    }
    if (!next.valid()) return file_failure(built, errno);
    at = std::move(next);
  }
  return {};
}

void remove_empty_folders(const fs::path& dir, const fs::path& created) {
  if (created.empty()) return;
  for (fs::path folder = dir; !folder.empty(); folder = folder.parent_path()) {
    // rmdir refuses a folder that is not empty, and that ends the climb, as its parents then hold
    // something too. The last test stops at the root, which is its own parent.
    if (::rmdir(folder.c_str()) != 0 || folder == created || folder == folder.parent_path()) return;
  }
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = retry_on_eintr([&] { return ::write(fd, data.data(), data.size()); });
    // A write of 0 bytes counts as failure; going on would loop without progress.
    if (written <= 0) return false;
    data.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

std::optional<std::string> read_all(int fd) {
  std::string text;
  char block[65536];
  for (off_t at = 0;;) {
    // pread leaves the descriptor's own offset alone. Reading until 0 bytes come back, not up to a
    // size asked beforehand, also takes in what is added meanwhile.
    const ssize_t got = retry_on_eintr([&] { return ::pread(fd, block, sizeof block, at); });
    if (got < 0) return std::nullopt;
    if (got == 0) return text;
    text.append(block, static_cast<size_t>(got));
    at += got;
  }
}

std::optional<std::string> read_whole_file(const fs::path& file) {
  const FileDescriptor fd = open_file(file, O_RDONLY);
  if (!fd.valid()) return std::nullopt;
  return read_all(fd.get());
}

bool lock_exclusive(int fd) {
  return retry_on_eintr([&] { return ::flock(fd, LOCK_EX); }) == 0 || errno == ENOLCK || errno == EOPNOTSUPP;
}

bool entry_exists(const fs::path& path) {
  const FileDescriptor folder = open_folder(path.parent_path());
  struct stat info {};
  return folder.valid() && ::fstatat(folder.get(), path.filename().c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

FileStatus set_aside(const fs::path& file, std::string_view tag, fs::path& aside) {
  const FileDescriptor folder = open_folder(file.parent_path());
  if (!folder.valid()) return file_failure(file.parent_path(), errno);
  for (int n = 1;; ++n) {
    aside = file;
    // For "a.csv" with the tag "old", when "a.csv.old-1" exists, the next name tried is
    // "a.csv.old-2".
    aside += "." + std::string(tag) + "-" + std::to_string(n);
    struct stat info {};
    if (::fstatat(folder.get(), aside.filename().c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) continue;
    if (::renameat(folder.get(), file.filename().c_str(), folder.get(), aside.filename().c_str()) != 0) {
      return file_failure(file, errno);
    }
    return {};
  }
}

FileStatus remove_file(const fs::path& file) {
  const FileDescriptor folder = open_folder(file.parent_path());
  if (!folder.valid()) return file_failure(file.parent_path(), errno);
  if (::unlinkat(folder.get(), file.filename().c_str(), 0) != 0) return file_failure(file, errno);
  ::fsync(folder.get());
  return {};
}

// `owned_` must stay declared before `folder_`, since members are initialised in that order and
// `folder_` reads it. If the folder cannot be opened, `locked_` stays false and errno is that of
// the open.
FolderLock::FolderLock(const fs::path& dir, Mode mode) : owned_(open_folder(dir)), folder_(owned_.get()) {
  if (owned_.valid()) lock(mode);
}

FolderLock::FolderLock(int folder, Mode mode) : folder_(folder) { lock(mode); }

void FolderLock::lock(Mode mode) {
  const int operation = mode == Mode::shared ? LOCK_SH : LOCK_EX;
  held_ = retry_on_eintr([&] { return ::flock(folder_, operation); }) == 0;
  // `held_` means there is a lock to give back; `locked_` means the caller may go on, which
  // includes file systems without locks.
  locked_ = held_ || errno == ENOLCK || errno == EOPNOTSUPP;
}

FolderLock::~FolderLock() {
  // A folder passed in by the caller stays open after the guard, so closing cannot be relied on to
  // release the lock.
  if (held_) ::flock(folder_, LOCK_UN);
}

FileStatus LockedFile::open(const fs::path& file) {
  file_ = file;
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Assigning closes the descriptor of the attempt before, and that drops its lock on the
    // replaced file.
    fd_ = open_file(file, O_RDWR | O_APPEND);
    if (!fd_.valid()) return errno == ENOENT ? FileStatus{} : file_failure(file, errno);
    if (!lock_exclusive(fd_.get())) {
      const int err = errno;
      // Closed so that exists() does not report a file that is not locked.
      fd_ = FileDescriptor();
      return file_failure(file, err);
    }
    struct stat info {};
    // A link count of 0 means the locked file has lost its last name, by removal or by a rename
    // over it; writes to it would vanish with the descriptor.
    if (::fstat(fd_.get(), &info) != 0 || info.st_nlink != 0) return {};
    // Replaced while this waited for the lock: the file now in its place is the one.
  }
  fd_ = FileDescriptor();
  return file_failure(file, EAGAIN);
}

std::optional<uint64_t> LockedFile::size() const {
  struct stat info {};
  if (::fstat(fd_.get(), &info) != 0) return std::nullopt;
  return static_cast<uint64_t>(info.st_size);
}

std::optional<std::string> LockedFile::read(uint64_t offset, uint64_t length) const {
  std::string text;
  char block[65536];
  while (text.size() < length) {
    // The minimum is taken in 64 bits before narrowing, so the default length is fine. For 100000
    // bytes the requests are 65536 and then 34464; the end of the file ends the loop early with a
    // shorter text.
    const auto want = static_cast<size_t>(std::min<uint64_t>(sizeof block, length - text.size()));
    const ssize_t got = retry_on_eintr(
        [&] { return ::pread(fd_.get(), block, want, static_cast<off_t>(offset + text.size())); });
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    text.append(block, static_cast<size_t>(got));
  }
  return text;
}

FileStatus LockedFile::truncate(uint64_t size) {
  if (::ftruncate(fd_.get(), static_cast<off_t>(size)) != 0 || ::fsync(fd_.get()) != 0) {
    return file_failure(file_, errno);
  }
  return {};
}

FileStatus LockedFile::append(std::string_view bytes) {
  // The size is taken before the write, as the point to cut back to if only part of `bytes` gets
  // in.
  const std::optional<uint64_t> before = size();
  if (!before) return file_failure(file_, errno);
  const ssize_t written = retry_on_eintr([&] { return ::write(fd_.get(), bytes.data(), bytes.size()); });
  if (written == static_cast<ssize_t>(bytes.size())) {
    if (::fsync(fd_.get()) != 0) return file_failure(file_, errno);
    return {};
  }
  const int err = errno;
  // Taken back out; the lock keeps every other writer out meanwhile.
  if (written > 0) {
    [[maybe_unused]] const int dropped = ::ftruncate(fd_.get(), static_cast<off_t>(*before));
  }
  if (written < 0) return file_failure(file_, err);
  // A short write sets no errno, so the message gives the byte counts instead.
  return {file_.string() + ": short write (" + std::to_string(written) + " of " +
          std::to_string(bytes.size()) + " bytes)"};
}

std::string temporary_name(const fs::path& file) {
  // The process id separates processes and the atomic counter separates calls within one, from any
  // thread.
  static std::atomic<unsigned> counter{0};
  return "." + file.filename().string() + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) +
         ".tmp";
}

FileStatus stage_file(const fs::path& file, std::string_view bytes, StagedFile& staged) {
  // `temp_name` stays empty until the bytes are written and flushed, so commit_staged answers
  // ENOENT for a stage that failed.
  staged = {file, {}};
  const FileDescriptor folder = open_folder(file.parent_path());
  if (!folder.valid()) return file_failure(file.parent_path(), errno);
  std::string name;
  FileDescriptor fd;
  // O_EXCL refuses a name already there, such as one left by an ended process with the same id;
  // the next counter value is then tried.
  do {
    name = temporary_name(file);
    fd = open_in(folder.get(), name, O_WRONLY | O_CREAT | O_EXCL);
  } while (!fd.valid() && errno == EEXIST);
  if (!fd.valid()) return file_failure(file, errno);
  // The flush has to precede the rename, or a crash could leave the final name on incomplete
  // contents.
  if (!write_all(fd.get(), bytes) || ::fsync(fd.get()) != 0) {
    const int err = errno;
    ::unlinkat(folder.get(), name.c_str(), 0);
    return file_failure(file, err);
  }
  staged.temp_name = std::move(name);
  return {};
}

FileStatus commit_staged(StagedFile& staged, bool only_if_new) {
  if (staged.temp_name.empty()) return file_failure(staged.file, ENOENT);
  const FileDescriptor folder = open_folder(staged.file.parent_path());
  if (!folder.valid()) return file_failure(staged.file.parent_path(), errno);
  const std::string name = staged.file.filename().string();
  const char* temp = staged.temp_name.c_str();
  int done = 0;
  if (only_if_new) {
    // linkat fails with EEXIST where renameat would replace the file silently. It leaves the
    // temporary name in place even on success, hence the unlink in both cases; renameat uses that
    // name up, so below only a failure needs one.
    done = ::linkat(folder.get(), temp, folder.get(), name.c_str(), 0);
    const int err = errno;
    ::unlinkat(folder.get(), temp, 0);
    errno = err;
  } else {
    done = ::renameat(folder.get(), temp, folder.get(), name.c_str());
    if (done != 0) {
      const int err = errno;
      ::unlinkat(folder.get(), temp, 0);
      errno = err;
    }
  }
  staged.temp_name.clear();
  return done == 0 ? FileStatus{} : file_failure(staged.file, errno);
}

void sync_folder(const fs::path& dir) {
  if (const FileDescriptor folder = open_folder(dir); folder.valid()) ::fsync(folder.get());
}

FileStatus replace_file(const fs::path& file, std::string_view bytes) {
  StagedFile staged;
  if (FileStatus status = stage_file(file, bytes, staged); !status.ok()) return status;
  if (FileStatus status = commit_staged(staged); !status.ok()) return status;
  // commit_staged does not flush the folder, so a caller that uses it directly calls sync_folder
  // itself.
  sync_folder(file.parent_path());
  return {};
}

RowEnd end_cut_row(std::string_view tail, size_t size, bool quoted) {
  if (size == 0 || tail.empty() || tail.back() == '\n') return {size, {}};
  size_t cut = tail.size();
  // Finds the lead byte of the last character and compares its length with the bytes present. With
  // size 100 and a tail of "a", ",", E2, 82, the lead E2 wants 3 bytes and 2 are there, so `cut`
  // is 2 and 98 bytes are kept.
  for (size_t i = tail.size(); i-- > 0;) {
    const auto byte = static_cast<unsigned char>(tail[i]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    if (tail.size() - i < length) cut = i;
    break;
  }
  RowEnd end{size - (tail.size() - cut), {}};
  // `cut` is 0 only when a file of one to three bytes was nothing but a cut character; an empty
  // file then remains, and no line needs ending.
  const char last = cut > 0 ? tail[cut - 1] : '\n';
  // Tested first because a carriage return inside an open quoted field is data, not half of a line
  // end.
  if (quoted) {
    end.before = "\"\r\n";
  } else if (last == '\r') {
    end.before = "\n";
  } else if (last != '\n') {
    end.before = "\r\n";
  }
  return end;
}

int remove_stale_temporaries(const fs::path& dir) {
  FileDescriptor folder = open_folder(dir);
  if (!folder.valid()) return 0;
  // closedir closes the descriptor given to fdopendir, while `folder` is still needed for the
  // unlinks after the listing.
  const int listing = ::dup(folder.get());
  if (listing < 0) return 0;
  DIR* entries = ::fdopendir(listing);
  if (entries == nullptr) {
    ::close(listing);
    return 0;
  }
  // Names are collected first and removed after the listing, so this function does not change the
  // folder while readdir walks it.
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(entries)) {
    const std::string name = entry->d_name;
    const std::optional<pid_t> owner = temporary_owner(name);
    // This process's own temporaries may be in use by another thread.
    if (!owner || *owner == ::getpid()) continue;
    // Signal 0 delivers nothing and only checks that the process exists; EPERM, for one, means it
    // does but belongs to someone else.
    if (::kill(*owner, 0) == 0 || errno != ESRCH) continue;  // still running, or cannot tell
    struct stat info {};
    if (::fstatat(folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)) {
      stale.push_back(name);
    }
  }
  ::closedir(entries);
  int removed = 0;
  for (const std::string& name : stale) removed += ::unlinkat(folder.get(), name.c_str(), 0) == 0 ? 1 : 0;
  return removed;
}

}  // namespace boralmi
