#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/process_race.h"
#include "support/read_file.h"

namespace boralmi {
namespace {

namespace fs = std::filesystem;

// A fresh directory under the test temp dir, removed afterwards.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "files_test.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }

  static std::string read(const fs::path& path) { return read_file(path); }
  static void write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  // `write` in a child process whose files may grow to `limit` bytes; the
  // error it reports, "" when it reports success.
  static std::string with_size_limit(rlim_t limit, const std::function<std::string()>& write) {
    int out[2];
    if (::pipe(out) != 0) return "pipe failed";
    const pid_t child = fork();
    if (child == 0) {
      ::close(out[0]);
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit size_limit{limit, RLIM_INFINITY};
      const std::string error = ::setrlimit(RLIMIT_FSIZE, &size_limit) != 0 ? "setrlimit failed" : write();
      (void)!::write(out[1], error.data(), error.size());
      ::_exit(0);
    }
    ::close(out[1]);
    std::string error;
    char buffer[256];
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;)
      error.append(buffer, static_cast<size_t>(got));
    ::close(out[0]);
    if (child < 0 || ::waitpid(child, nullptr, 0) != child) return "fork failed";
    return error;
  }
  // append_record in a child process whose files may grow to `limit` bytes.
  static std::string append_with_size_limit(rlim_t limit, const fs::path& file, std::string_view record,
                                            HeaderWrite header_write = HeaderWrite::linked) {
    return with_size_limit(limit, [&] { return append_record(file, "h\r\n", record, header_write).error; });
  }
  // Waits until process `pid` waits in flock(2): the kernel lists it with an arrow in /proc/locks.
  static bool waits_for_a_lock(pid_t pid) {
    const std::string waiting = " " + std::to_string(pid) + " ";
    for (int tries = 0; tries < 1000; ++tries) {
      std::istringstream locks(read("/proc/locks"));
      for (std::string line; std::getline(locks, line);) {
        if (line.find("-> FLOCK") != std::string::npos && line.find(waiting) != std::string::npos)
          return true;
      }
      ::usleep(5000);
    }
    return false;
  }

  fs::path root_;
};

TEST_F(FilesTest, MakeDirectoriesCreatesParentsAndAcceptsExisting) {
  const fs::path dir = root_ / "a" / "b" / "c";
  EXPECT_TRUE(make_directories(dir).ok());
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_TRUE(make_directories(dir).ok());
  EXPECT_TRUE(make_directories(root_ / "a" / "b/").ok());
}

TEST_F(FilesTest, MakeDirectoriesNamesTheBlockingPathAndReason) {
  write(root_ / "blocker", "x");
  struct Case {
    const char* name;
    fs::path dir;
    fs::path named;
    const char* reason;
  };
  const Case cases[] = {
      {"file in place of the directory", root_ / "blocker", root_ / "blocker", "Not a directory"},
      {"file in place of a parent", root_ / "blocker" / "logs" / "x", root_ / "blocker", "Not a directory"},
      {"under /proc", "/proc/boralmi_files_test/logs", "/proc/boralmi_files_test",
       "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FileStatus status = make_directories(c.dir);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error, c.named.string() + ": " + c.reason);
  }
}

TEST_F(FilesTest, HeaderOnlyWhenThisCallCreatesTheFile) {
  const fs::path fresh = root_ / "fresh.csv";
  ASSERT_TRUE(append_record(fresh, "h\r\n", "1\r\n").ok());
  ASSERT_TRUE(append_record(fresh, "h\r\n", "2\r\n").ok());
  EXPECT_EQ(read(fresh), "h\r\n1\r\n2\r\n");

  const fs::path empty = root_ / "empty.csv";
  write(empty, "");
  ASSERT_TRUE(append_record(empty, "h\r\n", "1\r\n").ok());
  EXPECT_EQ(read(empty), "1\r\n");

  // The header's temporary file does not stay behind.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(root_)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"empty.csv", "fresh.csv"}));
}

// A line left unfinished (a writer killed inside write(2), a hand edit) is ended
// before the next record, which would otherwise continue it.
TEST_F(FilesTest, RecordAfterAnUnfinishedLineStartsALineOfItsOwn) {
  struct Case {
    const char* name;
    const char* before;
    const char* record;
    const char* after;
  };
  const Case cases[] = {
      {"cut inside a field", "h\r\n1,ab", "2\r\n", "h\r\n1,ab\r\n2\r\n"},
      {"cut between CR and LF", "h\r\n1\r", "2\r\n", "h\r\n1\r\n2\r\n"},
      {"whole lines", "h\r\n1\r\n", "2\r\n", "h\r\n1\r\n2\r\n"},
      // Every CSV reader would take the record into the open field: it is closed first.
      {"cut inside quotes", "h\r\n1,\"a,\"\"b", "2\r\n", "h\r\n1,\"a,\"\"b\"\r\n2\r\n"},
      {"cut after a closing quote", "h\r\n1,\"a,b\"", "2\r\n", "h\r\n1,\"a,b\"\r\n2\r\n"},
      {"quotes closed rows before", "h\r\n\"x\"\r\n1,\"a", "2\r\n", "h\r\n\"x\"\r\n1,\"a\"\r\n2\r\n"},
      // Half a character would make the file no UTF-8 (Python's strict reading fails): it goes.
      {"cut inside a character", "h\r\n1,\xea\xb9", "2\r\n", "h\r\n1,\r\n2\r\n"},
      {"cut inside a character inside quotes", "h\r\n1,\"\xea\xb9\x80\xea", "2\r\n",
       "h\r\n1,\"\xea\xb9\x80\"\r\n2\r\n"},
      {"half a character on a line of its own", "h\r\n\xf0\x9f\x98", "2\r\n", "h\r\n2\r\n"},
      {"a whole character last", "h\r\n1,\xea\xb9\x80", "2\r\n", "h\r\n1,\xea\xb9\x80\r\n2\r\n"},
      {"an empty record changes nothing", "{\"a\": 1}", "", "{\"a\": 1}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = root_ / "log.csv";
    write(file, c.before);
    ASSERT_TRUE(append_record(file, "h\r\n", c.record).ok());
    EXPECT_EQ(read(file), c.after);
  }
}

// A link in the log folders is never followed: not as the log itself, nor as a
// folder on the way to it, nor when making folders; what it points to stays as it was.
TEST_F(FilesTest, NoSymbolicLinkIsFollowed) {
  const fs::path outside = root_ / "outside";
  fs::create_directories(outside);
  write(outside / "log.csv", "keep\r\n");
  fs::create_directories(root_ / "logs");
  fs::create_symlink(outside / "log.csv", root_ / "logs" / "linked.csv");
  fs::create_symlink(outside, root_ / "logs" / "linked");
  struct Case {
    const char* name;
    fs::path file;
    const char* reason;
  };
  const Case cases[] = {
      {"the log a link", root_ / "logs" / "linked.csv", "Too many levels of symbolic links"},
      {"its folder a link", root_ / "logs" / "linked" / "log.csv", "Not a directory"},
      {"a folder on the way a link", root_ / "logs" / "linked" / "p1" / "log.csv", "Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FileStatus status = append_record(c.file, "h\r\n", "1\r\n");
    EXPECT_FALSE(status.ok());
    EXPECT_NE(status.error.find(c.reason), std::string::npos) << status.error;
  }
  const FileStatus made = make_directories(root_ / "logs" / "linked" / "p2");
  EXPECT_EQ(made.error, (root_ / "logs" / "linked").string() + ": Not a directory");
  EXPECT_EQ(read(outside / "log.csv"), "keep\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
}

TEST_F(FilesTest, AppendFailuresNameThePathAndReason) {
  fs::create_directory(root_ / "dir.csv");
  struct Case {
    const char* name;
    fs::path file;
    const char* reason;
  };
  const Case cases[] = {
      {"a directory in place of the file", root_ / "dir.csv", "Is a directory"},
      {"missing directory", root_ / "missing" / "log.csv", "No such file or directory"},
      {"full device", "/dev/full", "No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FileStatus status = append_record(c.file, "h\r\n", "1\r\n");
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error, c.file.string() + ": " + c.reason);
  }
  EXPECT_FALSE(fs::exists(root_ / "missing"));
}

// A file size limit makes the kernel accept only part of the record: that is a
// failure, and the part written is taken back out of the file.
TEST_F(FilesTest, ShortWriteFailsAndLeavesNoPartialRecord) {
  const fs::path file = root_ / "log.csv";
  write(file, "h\r\n1\r\n");
  EXPECT_EQ(append_with_size_limit(10, file, "2,a long record\r\n"),
            file.string() + ": short write (4 of 17 bytes)");
  EXPECT_EQ(read(file), "h\r\n1\r\n");
}

// A file size limit lets the kernel take one byte of the header: the call fails and
// leaves no file behind (nor a temporary one), so the next writer creates the file
// afresh with the whole header.
TEST_F(FilesTest, HeaderThatCannotBeWrittenLeavesNoFile) {
  for (const HeaderWrite header_write : {HeaderWrite::linked, HeaderWrite::in_place}) {
    const fs::path file = root_ / (header_write == HeaderWrite::linked ? "linked.csv" : "in_place.csv");
    SCOPED_TRACE(file.filename());
    EXPECT_EQ(append_with_size_limit(1, file, "1\r\n", header_write), file.string() + ": File too large");
    EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 0) << "a file stayed";

    ASSERT_TRUE(append_record(file, "h\r\n", "2\r\n", header_write).ok());
    EXPECT_EQ(read(file), "h\r\n2\r\n");
    fs::remove(file);
  }
}

// A writer waiting for the lock of a file that is then removed (a creator whose
// header failed, or someone deleting the log) does not write into the removed file:
// it creates the file afresh, header first.
TEST_F(FilesTest, FileRemovedWhileAWriterWaitsIsCreatedAfresh) {
  const fs::path file = root_ / "log.csv";
  write(file, "h\r\n");
  const int holder = ::open(file.c_str(), O_WRONLY);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(holder);  // else the lock would live on in this process
    ::_exit(append_record(file, "new\r\n", "1\r\n").ok() ? 0 : 1);
  }
  // The kernel lists a writer blocked in flock(2) with an arrow in /proc/locks.
  const std::string waiting = " " + std::to_string(child) + " ";
  bool blocked = false;
  for (int tries = 0; tries < 1000 && !blocked; ++tries) {
    std::istringstream locks(read("/proc/locks"));
    for (std::string line; std::getline(locks, line);) {
      blocked =
          blocked || (line.find("-> FLOCK") != std::string::npos && line.find(waiting) != std::string::npos);
    }
    if (!blocked) ::usleep(5000);
  }
  EXPECT_TRUE(blocked) << "the writer never waited for the lock";
  fs::remove(file);
  ::close(holder);
  int wait_status = 0;
  ASSERT_EQ(::waitpid(child, &wait_status, 0), child);
  EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0);
  EXPECT_EQ(read(file), "new\r\n1\r\n");
}

// A log held as a LockedFile (a game being moved out of it) keeps its writers
// waiting: a row written meanwhile comes after the log is cut back, not before.
TEST_F(FilesTest, ALockedFileKeepsWritersOutUntilItIsDone) {
  const fs::path file = root_ / "log.csv";
  write(file, "h\r\n1\r\n2\r\n");
  pid_t child = -1;
  {
    LockedFile log;
    ASSERT_TRUE(log.open(file).ok());
    ASSERT_TRUE(log.exists());
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The lock belongs to the open file, which the child shares until it lets it go.
      ::close(log.fd());
      ::_exit(append_record(file, "h\r\n", "3\r\n").ok() ? 0 : 1);
    }
    EXPECT_TRUE(waits_for_a_lock(child)) << "the writer never waited for the lock";
    EXPECT_EQ(log.read(3), "1\r\n2\r\n");
    ASSERT_TRUE(log.truncate(6).ok());
    ASSERT_TRUE(log.append("4\r\n").ok());
  }
  int wait_status = 0;
  ASSERT_EQ(::waitpid(child, &wait_status, 0), child);
  EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0);
  EXPECT_EQ(read(file), "h\r\n1\r\n4\r\n3\r\n");

  // An append the kernel takes only part of is a failure, and the part is taken back out.
  EXPECT_EQ(with_size_limit(15,
                            [&] {
                              LockedFile log;
                              const FileStatus opened = log.open(file);
                              return opened.ok() ? log.append("5,a long record\r\n").error : opened.error;
                            }),
            file.string() + ": short write (3 of 17 bytes)");
  EXPECT_EQ(read(file), "h\r\n1\r\n4\r\n3\r\n");
  LockedFile missing;
  EXPECT_TRUE(missing.open(root_ / "none.csv").ok());
  EXPECT_FALSE(missing.exists());
}

// An exFAT image mounted through FUSE for the guard's life: a real file system
// without hard links. error() says why there is none (no exfat-fuse, exfatprogs,
// /dev/fuse or free loop device).
class ExfatVolume {
 public:
  explicit ExfatVolume(const fs::path& work) : dir_(work / "volume"), image_(work / "volume.img") {
    fs::create_directories(dir_);
    error_ = mount();
  }
  ~ExfatVolume() {
    if (ok() && ::umount2(dir_.c_str(), 0) != 0) ::umount2(dir_.c_str(), MNT_DETACH);
    if (!loop_.empty()) run("losetup --detach " + loop_);
  }
  ExfatVolume(const ExfatVolume&) = delete;
  ExfatVolume& operator=(const ExfatVolume&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  const fs::path& dir() const { return dir_; }

 private:
  static bool run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
  }
  static std::string output(const std::string& command) {
    std::string text;
    if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
      char buffer[256];
      while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
      ::pclose(pipe);
    }
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
  // "" once mounted, else why not.
  std::string mount() {
    const std::string image = "'" + image_.string() + "'";
    if (!run("truncate -s 32M " + image)) return "cannot make an image file";
    if (!run("mkfs.exfat " + image)) return "mkfs.exfat (exfatprogs) is missing";
    loop_ = output("losetup --find --show " + image);
    if (loop_.empty()) return "no free loop device";
    if (!run("mount.exfat-fuse " + loop_ + " '" + dir_.string() + "'")) {
      return "mount.exfat-fuse cannot mount the image (needs exfat-fuse and /dev/fuse)";
    }
    return "";
  }

  fs::path dir_, image_;
  std::string loop_;
  std::string error_;
};

struct Volume {
  const char* name;
  HeaderWrite header_write;
  bool exfat;     // else the test's own folder
  int jitter_us;  // longer through FUSE, where every step is a round trip to its server
};

// Names the case in test listings.
void PrintTo(const Volume& volume, std::ostream* out) { *out << volume.name; }

class RacingCreatorsTest : public FilesTest, public ::testing::WithParamInterface<Volume> {};

// Writers append to a file that does not exist yet, all at once, round after round,
// each round a fresh file: exactly one header, first, and every record whole.
TEST_P(RacingCreatorsTest, WriteOneHeaderFirst) {
  fs::path base = root_;
  std::optional<ExfatVolume> volume;
  if (GetParam().exfat) {
    volume.emplace(root_);
    if (!volume->ok()) GTEST_SKIP() << volume->error();
    base = volume->dir();
    write(base / "a", "x");
    ASSERT_NE(::link((base / "a").c_str(), (base / "b").c_str()), 0) << "this file system has hard links";
  }
  constexpr int kRounds = 60;
  constexpr int kWriters = 4;
  for (int round = 0; round < kRounds; ++round) fs::create_directory(base / std::to_string(round));
  const unsigned seed = std::random_device{}();
  const std::string failure =
      race_processes(kWriters, kRounds, GetParam().jitter_us, seed, [&](int round, int writer) {
        const fs::path file = base / std::to_string(round) / "log.csv";
        return append_record(file, "h\r\n", std::to_string(writer) + "\r\n", GetParam().header_write).ok();
      });
  ASSERT_EQ(failure, "") << "seed " << seed;
  for (int round = 0; round < kRounds; ++round) {
    const std::string text = read(base / std::to_string(round) / "log.csv");
    std::vector<std::string> rows;
    for (size_t at = 0; at < text.size(); at += 3) rows.push_back(text.substr(at, 3));
    ASSERT_FALSE(rows.empty()) << "round " << round;
    EXPECT_EQ(rows[0], "h\r\n") << "round " << round << ", seed " << seed << ":\n" << text;
    std::sort(rows.begin() + 1, rows.end());
    ASSERT_EQ(rows, (std::vector<std::string>{"h\r\n", "0\r\n", "1\r\n", "2\r\n", "3\r\n"}))
        << "round " << round << ", seed " << seed << ":\n"
        << text;
  }
}

INSTANTIATE_TEST_SUITE_P(Volumes, RacingCreatorsTest,
                         ::testing::Values(Volume{"Linked", HeaderWrite::linked, false, 200},
                                           Volume{"InPlace", HeaderWrite::in_place, false, 200},
                                           Volume{"ExfatWithoutHardLinks", HeaderWrite::linked, true, 3000}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace boralmi
