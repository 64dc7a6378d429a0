#include "platform/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

namespace boralmi {
namespace {

namespace fs = std::filesystem;

FileStatus failure(const fs::path& path, int err) { return {path.string() + ": " + std::strerror(err)}; }

// Repeats a system call that was interrupted by a signal before it did anything.
template <typename Call>
auto retry_on_eintr(Call call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result == -1 && errno == EINTR);
  return result;
}

// Owns one file descriptor; closing it leaves errno as it was.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ < 0) return;
    const int err = errno;
    ::close(fd_);
    errno = err;
  }
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_;
};

FileStatus ensure_directory(const fs::path& dir) {
  struct stat info {};
  if (::stat(dir.c_str(), &info) == 0) return S_ISDIR(info.st_mode) ? FileStatus{} : failure(dir, ENOTDIR);
  if (errno != ENOENT) return failure(dir, errno);
  if (::mkdir(dir.c_str(), 0777) == 0) return {};
  if (errno != EEXIST) return failure(dir, errno);
  // Another process made it first; it must still be a directory.
  if (::stat(dir.c_str(), &info) != 0) return failure(dir, errno);
  return S_ISDIR(info.st_mode) ? FileStatus{} : failure(dir, ENOTDIR);
}

// Writes all of `data`, going on after a partial write: only for a file that no
// other writer can reach yet.
bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = retry_on_eintr([&] { return ::write(fd, data.data(), data.size()); });
    if (written <= 0) return false;
    data.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

// A fresh name beside `file` for the header's temporary file.
fs::path temporary_name(const fs::path& file) {
  static std::atomic<unsigned> counter{0};
  return file.parent_path() / ("." + file.filename().string() + "." + std::to_string(::getpid()) + "." +
                               std::to_string(counter++) + ".tmp");
}

// A shared or exclusive flock on a folder for the guard's life. Where the folder
// cannot be opened or locked it holds nothing, and only the file's own lock guards
// a header written in place.
class FolderLock {
 public:
  FolderLock(const fs::path& file, int operation)
      : fd_(retry_on_eintr([&] {
          const fs::path dir = file.parent_path();
          return ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        })) {
    if (fd_.valid()) (void)retry_on_eintr([&] { return ::flock(fd_.get(), operation); });
  }

 private:
  FileDescriptor fd_;
};

// Opens `file` for appending once no writer is creating it in place (see below);
// for reading too where the file allows it, so the writer can see how it ends.
FileDescriptor open_existing(const fs::path& file) {
  FolderLock no_creator(file, LOCK_SH);
  FileDescriptor fd(retry_on_eintr([&] { return ::open(file.c_str(), O_RDWR | O_APPEND | O_CLOEXEC); }));
  if (fd.valid() || errno != EACCES) return fd;
  return FileDescriptor(
      retry_on_eintr([&] { return ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC); }));
}

// What a record needs before it so that it starts a line: nothing, or the end of a
// line left unfinished, by a writer killed inside write(2) or by a hand edit.
std::string_view missing_line_end(int fd, off_t size) {
  char last = '\n';
  if (size == 0 || ::pread(fd, &last, 1, size - 1) != 1 || last == '\n') return {};
  return last == '\r' ? "\n" : "\r\n";
}

// Creates `file` and writes `header` while holding the folder's lock, which every
// writer takes to open the file, so nobody opens it before the header is in. A header
// that cannot be written is removed with the file, still under the lock.
FileStatus create_in_place(const fs::path& file, std::string_view header) {
  FolderLock creating(file, LOCK_EX);
  FileDescriptor created(retry_on_eintr(
      [&] { return ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0666); }));
  if (!created.valid()) return errno == EEXIST ? FileStatus{} : failure(file, errno);
  // The file's own lock too, for writers on a folder that cannot be locked.
  (void)retry_on_eintr([&] { return ::flock(created.get(), LOCK_EX); });
  if (write_all(created.get(), header)) return {};
  const int err = errno;
  ::unlink(file.c_str());
  return failure(file, err);
}

// Creates `file` holding `header`, unless another process creates it first. The
// header goes into a temporary file that is linked into place, so the file is
// never visible without its header; without hard links it is written in place.
FileStatus create_with_header(const fs::path& file, std::string_view header, HeaderWrite header_write) {
  if (header_write == HeaderWrite::in_place) return create_in_place(file, header);
  fs::path temp;
  int temp_fd = -1;
  do {
    temp = temporary_name(file);
    temp_fd =
        retry_on_eintr([&] { return ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); });
  } while (temp_fd < 0 && errno == EEXIST);
  if (temp_fd < 0) return failure(file, errno);
  {
    FileDescriptor temp_file(temp_fd);
    if (!write_all(temp_file.get(), header)) {
      const int err = errno;
      ::unlink(temp.c_str());
      return failure(file, err);
    }
  }
  const int linked = ::link(temp.c_str(), file.c_str());
  const int link_err = errno;
  ::unlink(temp.c_str());
  if (linked == 0 || link_err == EEXIST) return {};
  return create_in_place(file, header);
}

// Appends under the file's lock; none when the file was removed while this writer
// waited for the lock (a creator whose header failed, or someone deleting the log):
// the caller then opens it afresh.
std::optional<FileStatus> append_locked(int fd, const fs::path& file, std::string_view record) {
  if (retry_on_eintr([&] { return ::flock(fd, LOCK_EX); }) != 0 && errno != ENOLCK && errno != EOPNOTSUPP) {
    return failure(file, errno);
  }
  struct stat info {};
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (regular && info.st_nlink == 0) return std::nullopt;
  std::string on_new_line;
  if (const std::string_view line_end = regular && !record.empty() ? missing_line_end(fd, info.st_size) : "";
      !line_end.empty()) {
    on_new_line.append(line_end).append(record);
    record = on_new_line;
  }
  const ssize_t written = retry_on_eintr([&] { return ::write(fd, record.data(), record.size()); });
  if (written == static_cast<ssize_t>(record.size())) return FileStatus{};
  const int err = errno;
  if (written > 0 && regular) {
    // Drop the partial record; the lock keeps every other writer out meanwhile.
    // Should that fail too, the short write below is still what is reported.
    [[maybe_unused]] const int dropped = ::ftruncate(fd, info.st_size);
  }
  if (written < 0) return failure(file, err);
  return FileStatus{file.string() + ": short write (" + std::to_string(written) + " of " +
                    std::to_string(record.size()) + " bytes)"};
}

}  // namespace

FileStatus make_directories(const fs::path& dir) {
  fs::path built;
  for (const fs::path& part : dir) {
    built /= part;
    if (part.empty()) continue;  // a trailing separator
    if (FileStatus status = ensure_directory(built); !status.ok()) return status;
  }
  return {};
}

FileStatus append_record(const fs::path& file, std::string_view header, std::string_view record,
                         HeaderWrite header_write) {
  // Another process may delete the file around our open; try again a few times.
  for (int attempt = 0; attempt < 3; ++attempt) {
    FileDescriptor fd = open_existing(file);
    if (fd.valid()) {
      if (std::optional<FileStatus> status = append_locked(fd.get(), file, record)) return *status;
      continue;
    }
    if (errno != ENOENT) return failure(file, errno);
    if (FileStatus status = create_with_header(file, header, header_write); !status.ok()) return status;
  }
  return failure(file, ENOENT);
}

// On disk the files last as they are written.
FileStatus keep_files(const fs::path&) { return {}; }

std::optional<FileStatus> move_stored_rows(const std::vector<RowMove>&) { return std::nullopt; }

}  // namespace boralmi
