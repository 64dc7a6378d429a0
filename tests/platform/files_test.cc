#include "platform/files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static void write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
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
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{10, RLIM_INFINITY};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
    const FileStatus status = append_record(file, "h\r\n", "2,a long record\r\n");
    ::_exit(status.ok() ? 1 : status.error.find("short write (4 of 17 bytes)") != std::string::npos ? 0 : 3);
  }
  int wait_status = 0;
  ASSERT_EQ(::waitpid(child, &wait_status, 0), child);
  ASSERT_TRUE(WIFEXITED(wait_status));
  EXPECT_EQ(WEXITSTATUS(wait_status), 0) << "1: reported success, 2: setrlimit failed, 3: other message";
  EXPECT_EQ(read(file), "h\r\n1\r\n");
}

// Several processes append to a file that does not exist yet, all at once:
// exactly one of them writes the header, and it comes first.
TEST_F(FilesTest, RacingCreatorsWriteOneHeader) {
  constexpr int kRounds = 40;
  constexpr int kWriters = 4;
  for (int round = 0; round < kRounds; ++round) {
    const fs::path file = root_ / ("race" + std::to_string(round) + ".csv");
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        ::close(gate[1]);
        char byte;
        (void)!::read(gate[0], &byte, 1);  // returns when the parent closes the pipe
        ::_exit(append_record(file, "h\r\n", std::to_string(w) + "\r\n").ok() ? 0 : 1);
      }
      children.push_back(child);
    }
    ::close(gate[0]);
    ::close(gate[1]);
    for (pid_t child : children) {
      int wait_status = 0;
      ASSERT_EQ(::waitpid(child, &wait_status, 0), child);
      ASSERT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0);
    }
    const std::string text = read(file);
    ASSERT_EQ(text.rfind("h\r\n", 0), 0u) << "round " << round << ": " << text;
    ASSERT_EQ(text.find("h\r\n", 1), std::string::npos) << "round " << round << ": " << text;
    ASSERT_EQ(text.size(), 3u + kWriters * 3u) << "round " << round << ": " << text;
  }
}

}  // namespace
}  // namespace boralmi
