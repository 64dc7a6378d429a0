// The session log against real file-system faults that permission bits cannot
// make for root: an immutable folder or file (chattr +i), a read-only mount, a
// full tmpfs, and writer processes killed with SIGKILL mid-append. Tests that
// need chattr or mount skip, naming what is missing, where the machine lacks them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "shared/answer_logger.h"
#include "shared/csv.h"
#include "shared/log_columns.h"
#include "shared/shared_session_logger.h"
#include "support/read_file.h"
#include "support/tmpfs.h"

namespace boralmi {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& path) { return read_file(path); }

bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// chattr +i for the guard's life.
class Immutable {
 public:
  explicit Immutable(fs::path path)
      : path_(std::move(path)), ok_(run("chattr +i '" + path_.string() + "'")) {}
  ~Immutable() {
    if (ok_) run("chattr -i '" + path_.string() + "'");
  }
  bool ok() const { return ok_; }

 private:
  fs::path path_;
  bool ok_;
};

class LogFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info->name();
    std::replace(name.begin(), name.end(), '/', '_');  // parameterised tests: Name/Case
    root_ = fs::temp_directory_path() / ("boralmi-faults-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  // A logger of key "g" writing to `dir`, rows refused there going to `fallback` (if any).
  SessionLogger logger(const fs::path& dir, std::optional<fs::path> fallback = std::nullopt) {
    SessionLogger::Options o;
    o.log_dir = dir;
    o.fallback_dir = [fallback] { return fallback; };
    o.on_error = [this](const std::string& line) { errors_.push_back(line); };
    return SessionLogger("g", std::move(o));
  }

  // One session with two answers, finished as "stopped".
  static void play(SessionLogger& log) {
    log.start();
    log.increment(SessionCounter::kCorrectActions);
    log.increment(SessionCounter::kWrongActions);
    log.set_metric(SessionCounter::kScore, 1);
    log.finish(SessionStatus::kStopped);
  }

  // The file's records, which must be valid CSV: the header, then 12-field rows.
  static std::vector<CsvRecord> records(const fs::path& file) {
    const auto parsed = parse_csv(read(file));
    EXPECT_TRUE(parsed.has_value()) << file << " is not valid CSV:\n" << read(file);
    if (!parsed) return {};
    EXPECT_FALSE(parsed->empty());
    if (!parsed->empty()) {
      EXPECT_EQ((*parsed)[0], CsvRecord(SESSION_LOG_COLUMNS.begin(), SESSION_LOG_COLUMNS.end()));
    }
    for (const CsvRecord& r : *parsed) EXPECT_EQ(r.size(), 12u);
    return *parsed;
  }

  fs::path root_;
  std::vector<std::string> errors_;
};

struct UnusableParent {
  const char* name;
  const char* reason;
  bool by_mount;  // else by chattr
};

// Names the case in test listings.
void PrintTo(const UnusableParent& parent, std::ostream* out) { *out << parent.name; }

// A folder made unusable as the case says, for as long as this lives; `skip`
// says why that cannot be done here (and is empty when it was).
struct UnusableFolder {
  UnusableFolder(const fs::path& folder, const UnusableParent& c) {
    if (!c.by_mount) {
      immutable.emplace(folder);
      if (!immutable->ok())
        skip = "chattr +i does not work here (needs e2fsprogs and an ext4-like file system)";
    } else {
      mount.emplace(folder, "size=64k");
      if (!mount->ok()) {
        skip = "cannot mount a tmpfs here: " + mount->error();
      } else if (!mount->make_read_only()) {
        skip = "cannot remount the tmpfs read-only";
      }
    }
  }
  std::optional<Immutable> immutable;
  std::optional<Tmpfs> mount;
  std::string skip;
};

const UnusableParent UNUSABLE_PARENTS[] = {{"ImmutableParent", "Operation not permitted", false},
                                           {"ReadOnlyMount", "Read-only file system", true}};

class UnusableParentTest : public LogFaultsTest, public ::testing::WithParamInterface<UnusableParent> {};

// A folder that refuses the log folder: the game goes on, says why in one line,
// and the row lands in the fallback folder.
TEST_P(UnusableParentTest, LogFolderThatCannotBeCreatedSendsTheRowToTheFallback) {
  const UnusableParent& c = GetParam();
  const fs::path parent = root_ / "parent";
  fs::create_directories(parent);
  const UnusableFolder unusable(parent, c);
  if (!unusable.skip.empty()) GTEST_SKIP() << unusable.skip;
  const fs::path fallback = root_ / "fallback";
  SessionLogger log = logger(parent / "session_logs", fallback);
  play(log);

  ASSERT_EQ(errors_.size(), 2u);
  EXPECT_EQ(errors_[0], "session log: cannot create the log directory: " +
                            (parent / "session_logs").string() + ": " + c.reason);
  EXPECT_NE(errors_[1].find("written to " + (fallback / "g_sessions.csv").string() + " instead"),
            std::string::npos)
      << errors_[1];
  EXPECT_FALSE(fs::exists(parent / "session_logs"));
  const auto rows = records(fallback / "g_sessions.csv");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][1], "stopped");
  EXPECT_EQ(rows[1][7] + rows[1][8] + rows[1][11], "111");
  EXPECT_EQ(log.pending_rows(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Faults, UnusableParentTest, ::testing::ValuesIn(UNUSABLE_PARENTS),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// An existing log file that cannot be written keeps its contents; the row goes
// to the fallback, or, without one, waits until the file can be written again.
TEST_F(LogFaultsTest, ReadOnlyLogFileIsLeftAloneAndTheRowIsKept) {
  const fs::path dir = root_ / "session_logs";
  {
    SessionLogger first = logger(dir);
    play(first);
  }
  const std::string before = read(dir / "g_sessions.csv");
  {
    std::optional<Immutable> frozen(std::in_place, dir / "g_sessions.csv");
    if (!frozen->ok())
      GTEST_SKIP() << "chattr +i does not work here (needs e2fsprogs and an ext4-like file system)";
    SessionLogger with_fallback = logger(dir, root_ / "fallback");
    play(with_fallback);
    EXPECT_EQ(read(dir / "g_sessions.csv"), before);
    EXPECT_EQ(records(root_ / "fallback" / "g_sessions.csv").size(), 2u);

    errors_.clear();
    SessionLogger kept = logger(dir);
    play(kept);
    EXPECT_EQ(kept.pending_rows(), 1u);
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find((dir / "g_sessions.csv").string() + ": Operation not permitted"),
              std::string::npos)
        << errors_[0];
    EXPECT_EQ(read(dir / "g_sessions.csv"), before);

    // Writable again: the kept row is the next one in the file.
    frozen.reset();
    kept.flush_pending();
    EXPECT_EQ(kept.pending_rows(), 0u);
    EXPECT_EQ(records(dir / "g_sessions.csv").size(), 3u);
  }
}

// Fills a tmpfs, leaving `room` bytes in the last page of `file`: the kernel
// then takes only the first `room` bytes of a longer record.
void fill_leaving(const fs::path& mount, const fs::path& file, size_t room) {
  const long page = ::sysconf(_SC_PAGESIZE);
  const auto size = fs::file_size(file);
  long pad = page - static_cast<long>(size % static_cast<size_t>(page)) - static_cast<long>(room);
  while (pad < 16) pad += page;
  // A padding row of the right length keeps the file valid CSV.
  std::string row = "pad";
  row += std::string(static_cast<size_t>(pad) - row.size() - 13, 'x') + ",,,,,,,,,,,\r\n";
  std::ofstream(file, std::ios::binary | std::ios::app) << row;
  const int fd = ::open((mount / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  const std::string block(static_cast<size_t>(page), '\0');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  ::close(fd);
  ASSERT_EQ((fs::file_size(file) + room) % static_cast<size_t>(page), 0u);
}

// A full disk: the part of the row the kernel took is taken back out, so the
// file never holds half a row; the row waits and is written once there is room.
TEST_F(LogFaultsTest, FullDiskLeavesNoHalfRowAndTheRowWaitsForRoom) {
  const fs::path disk = root_ / "disk";
  Tmpfs tmpfs(disk, "size=256k");
  if (!tmpfs.ok()) GTEST_SKIP() << "cannot mount a tmpfs here: " << tmpfs.error();
  const fs::path dir = disk / "session_logs";
  SessionLogger log = logger(dir);
  play(log);
  fill_leaving(disk, dir / "g_sessions.csv", 10);
  const std::string before = read(dir / "g_sessions.csv");

  play(log);
  EXPECT_EQ(log.pending_rows(), 1u);
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_[0].find("short write (10 of "), std::string::npos) << errors_[0];
  EXPECT_EQ(read(dir / "g_sessions.csv"), before);

  // With no byte left at all the write fails outright.
  fs::remove(disk / "filler");
  fill_leaving(disk, dir / "g_sessions.csv", 0);
  play(log);
  EXPECT_EQ(log.pending_rows(), 2u);
  EXPECT_NE(errors_.back().find("No space left on device"), std::string::npos) << errors_.back();

  fs::remove(disk / "filler");
  log.flush_pending();
  EXPECT_EQ(log.pending_rows(), 0u);
  const auto rows = records(dir / "g_sessions.csv");
  ASSERT_EQ(rows.size(), 6u);  // header, first row, two padding rows, two kept rows
  EXPECT_EQ(rows[4][1], "stopped");
  EXPECT_EQ(rows[5][1], "stopped");
}

// A full disk under both places: the row waits in memory, and the folders made
// for it on the way (a player's in the per-user folder) are taken away again.
TEST_F(LogFaultsTest, FullDiskLeavesNoEmptyFolderBehind) {
  const fs::path disk = root_ / "disk";
  Tmpfs tmpfs(disk, "size=64k");
  if (!tmpfs.ok()) GTEST_SKIP() << "cannot mount a tmpfs here: " << tmpfs.error();
  const fs::path dir = disk / "session_logs" / "players" / "p1";
  fs::create_directories(dir);
  {
    std::ofstream filler(disk / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), block.size())) {
    }
  }
  SessionLogger log = logger(dir, disk / "user data" / "players" / "p1");
  play(log);
  EXPECT_EQ(log.pending_rows(), 1u);
  EXPECT_FALSE(fs::exists(disk / "user data"));
  EXPECT_TRUE(fs::is_empty(dir));
  fs::remove(disk / "filler");
  log.flush_pending();
  EXPECT_EQ(log.pending_rows(), 0u);
  EXPECT_EQ(records(dir / "g_sessions.csv").size(), 2u);
}

// Whether `record` is a row that the writers below finish: writer w's n-th row has
// "writer w" and n % 5000 letters x as its language, and n as its score.
bool whole_writer_row(const CsvRecord& r) {
  if (r.size() != 12 || r[0] != "g" || r[1] != "stopped" || !r[5].starts_with("writer ") || r[5].size() < 8) {
    return false;
  }
  const std::string& score = r[11];
  if (score.empty() || score.size() > 9 || score.find_first_not_of("0123456789") != std::string::npos)
    return false;
  return r[5] == r[5].substr(0, 8) + std::string(static_cast<size_t>(std::stoi(score) % 5000), 'x');
}

// Writers killed with SIGKILL at random moments, many times over, into a fresh
// file each round and into one long-lived file: every file stays valid CSV with
// one header, and every row a writer finished is whole. A writer killed inside
// write(2) can leave the start of its own row, on a line of its own.
TEST_F(LogFaultsTest, SigkilledWritersNeverDamageAnotherRow) {
  constexpr int kRounds = 30;
  constexpr int kWriters = 4;
  std::mt19937 rng(std::random_device{}());
  int rows_seen = 0;
  int cut_rows = 0;
  for (int round = 0; round < kRounds; ++round) {
    const fs::path dir = root_ / (round % 2 == 0 ? "long-lived" : "round" + std::to_string(round));
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        SessionLogger log("g", SessionLogger::Options{.log_dir = dir, .on_error = [](const std::string&) {}});
        for (int n = 0;; ++n) {
          log.start("writer " + std::to_string(w) + std::string(static_cast<size_t>(n % 5000), 'x'));
          log.set_metric(SessionCounter::kScore, n);
          log.finish(SessionStatus::kStopped);
        }
      }
      children.push_back(child);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution(1, 40)(rng)));
    for (pid_t child : children) {
      ::kill(child, SIGKILL);
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "a writer ended on its own";
    }
    if (!fs::exists(dir / "g_sessions.csv")) continue;  // killed before the first row
    // The last line stays unfinished when its writer was killed inside write(2) and no
    // other writer came after it.
    std::string text = read(dir / "g_sessions.csv");
    std::string last_line_cut;
    if (!text.ends_with("\r\n")) {
      const size_t end = text.rfind("\r\n");
      last_line_cut = end == std::string::npos ? text : text.substr(end + 2);
      text.resize(text.size() - last_line_cut.size());
    }
    const auto rows = parse_csv(text);
    ASSERT_TRUE(rows.has_value() && !rows->empty()) << "round " << round << ": not valid CSV";
    ASSERT_EQ((*rows)[0], CsvRecord(SESSION_LOG_COLUMNS.begin(), SESSION_LOG_COLUMNS.end()));
    // A cut row is the start of one row, not continued by another.
    const auto start_of_a_row = [](const std::string& line) {
      return (line.starts_with("g,stopped,") || std::string("g,stopped,").starts_with(line)) &&
             line.find("g,stopped,", 1) == std::string::npos &&
             std::count(line.begin(), line.end(), ',') <= 11;
    };
    int cut_here = last_line_cut.empty() ? 0 : 1;
    EXPECT_TRUE(start_of_a_row(last_line_cut))
        << "round " << round << ", last line: " << last_line_cut.substr(0, 200);
    for (size_t i = 1; i < rows->size(); ++i) {
      if (whole_writer_row((*rows)[i])) continue;
      ++cut_here;
      const std::string line = csv_record((*rows)[i]);
      EXPECT_TRUE(start_of_a_row(line.substr(0, line.size() - 2)))
          << "round " << round << ", row " << i << ": " << line.substr(0, 200);
    }
    // At most one cut row for each writer killed while writing into this file.
    EXPECT_LE(cut_here, kWriters * (round % 2 == 1 ? 1 : round / 2 + 1)) << "round " << round;
    if (round % 2 == 1) rows_seen += static_cast<int>(rows->size()) - 1;
    if (round % 2 == 1 || round == kRounds - 2) cut_rows += cut_here;
  }
  std::printf("%d rows in the fresh files; %d row(s) cut short by a kill\n", rows_seen, cut_rows);
  // A writer killed between making its temporary header file and removing it leaves
  // that file behind: hidden, named after the log, holding at most the header, or,
  // when the kill came after linking it into place, a second name of the log itself.
  // The same holds for the column description's temporary file. Nothing else may
  // be left beside the log and its column description.
  const std::string header = csv_record(std::span<const std::string_view>(SESSION_LOG_COLUMNS));
  int leftovers = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root_)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_directory() || name == "g_sessions.csv" || name == "g_sessions.json")
      continue;  // log, description
    ++leftovers;
    // The log's and the description's temporary files alike: each holds at most
    // the start of what it was made for.
    const bool for_log = name.starts_with(".g_sessions.csv.");
    const bool for_description = name.starts_with(".g_sessions.json.");
    EXPECT_TRUE((for_log || for_description) && name.ends_with(".tmp")) << entry.path();
    const fs::path made_for = entry.path().parent_path() / (for_log ? "g_sessions.csv" : "g_sessions.json");
    const std::string meant = for_log ? header : columns_json(session_log_columns("g"));
    std::error_code no_file;
    const bool that_file_itself = fs::equivalent(entry.path(), made_for, no_file);
    EXPECT_TRUE(that_file_itself || meant.starts_with(read(entry.path()))) << entry.path();
  }
  std::printf("%d hidden temporary header file(s) left by killed writers\n", leftovers);
}

// The answers log under the same faults: it shares the session log's writing.
class AnswerLogFaultsTest : public LogFaultsTest {
 protected:
  AnswerLogger answer_logger(const fs::path& dir, std::optional<fs::path> fallback = std::nullopt) {
    return AnswerLogger("g",
                        {.log_dir = dir,
                         .fallback_dir = [fallback] { return fallback; },
                         .on_error = [this](const std::string& line) { errors_.push_back(line); }},
                        {{"cheaper", "which is cheaper"}});
  }
  static AnswerRecord answer(int number, const std::string& prompt = "어느 쪽이 더 쌉니까?") {
    return {.session_started_at = "2025-03-14T09:26:53",
            .answer_number = number,
            .level = 1,
            .question = number,
            .kind = "cheaper",
            .prompt = {prompt},
            .options = {"1,000원", "2,000원"},
            .correct_option = "1,000원",
            .chosen_option = "2,000원",
            .response_ms = 1500};
  }
  // The answer numbers of the file's rows of 13 fields; the file must be valid CSV with its header first.
  static std::vector<std::string> answer_numbers(const fs::path& file) {
    const auto parsed = parse_csv(read(file));
    EXPECT_TRUE(parsed.has_value()) << file << " is not valid CSV:\n" << read(file);
    std::vector<std::string> numbers;
    if (!parsed || parsed->empty()) return numbers;
    EXPECT_EQ((*parsed)[0], CsvRecord(ANSWER_LOG_COLUMNS.begin(), ANSWER_LOG_COLUMNS.end()));
    for (size_t i = 1; i < parsed->size(); ++i) {
      if ((*parsed)[i].size() == ANSWER_LOG_COLUMNS.size()) numbers.push_back((*parsed)[i][1]);
    }
    return numbers;
  }
};

class AnswerLogUnusableParentTest : public AnswerLogFaultsTest,
                                    public ::testing::WithParamInterface<UnusableParent> {};

TEST_P(AnswerLogUnusableParentTest, FolderThatCannotBeCreatedSendsTheRowsAndTheDescriptionToTheFallback) {
  const UnusableParent& c = GetParam();
  const fs::path parent = root_ / "parent";
  fs::create_directories(parent);
  const UnusableFolder unusable(parent, c);
  if (!unusable.skip.empty()) GTEST_SKIP() << unusable.skip;
  const fs::path fallback = root_ / "fallback";
  AnswerLogger log = answer_logger(parent / "session_logs", fallback);
  log.record(answer(1));
  log.record(answer(2));

  ASSERT_EQ(errors_.size(), 2u);  // one line per row
  for (const std::string& line : errors_) {
    EXPECT_TRUE(
        line.starts_with("answers log: cannot write " + (parent / "session_logs" / "g_answers.csv").string()))
        << line;
    EXPECT_TRUE(line.ends_with("written to " + (fallback / "g_answers.csv").string() + " instead")) << line;
  }
  EXPECT_FALSE(fs::exists(parent / "session_logs"));
  EXPECT_EQ(answer_numbers(fallback / "g_answers.csv"), (std::vector<std::string>{"1", "2"}));
  EXPECT_TRUE(nlohmann::json::accept(read(fallback / "g_answers.json")));
  EXPECT_EQ(log.pending_rows(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Faults, AnswerLogUnusableParentTest, ::testing::ValuesIn(UNUSABLE_PARENTS),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A full disk: no half row in the file; rows wait, in order, until there is room.
TEST_F(AnswerLogFaultsTest, FullDiskLeavesNoHalfRowAndTheRowsWaitForRoom) {
  const fs::path disk = root_ / "disk";
  Tmpfs tmpfs(disk, "size=256k");
  if (!tmpfs.ok()) GTEST_SKIP() << "cannot mount a tmpfs here: " << tmpfs.error();
  const fs::path dir = disk / "session_logs";
  AnswerLogger log = answer_logger(dir);
  log.record(answer(1));
  EXPECT_TRUE(nlohmann::json::accept(read(dir / "g_answers.json")));
  fill_leaving(disk, dir / "g_answers.csv", 10);
  const std::string before = read(dir / "g_answers.csv");

  log.record(answer(2));
  EXPECT_EQ(log.pending_rows(), 1u);
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_[0].find("short write (10 of "), std::string::npos) << errors_[0];
  EXPECT_EQ(read(dir / "g_answers.csv"), before);

  fs::remove(disk / "filler");
  fill_leaving(disk, dir / "g_answers.csv", 0);
  log.record(answer(3));
  EXPECT_EQ(log.pending_rows(), 2u);
  EXPECT_NE(errors_.back().find("No space left on device; 2 row(s) kept"), std::string::npos)
      << errors_.back();

  fs::remove(disk / "filler");
  log.flush_pending();
  EXPECT_EQ(log.pending_rows(), 0u);
  EXPECT_EQ(answer_numbers(dir / "g_answers.csv"), (std::vector<std::string>{"1", "2", "3"}));
}

// Two copies answer into one new log at the same moment, round after round:
// one header, first; whole rows, each copy's in its own order; one whole description.
TEST_F(AnswerLogFaultsTest, TwoWritersAtOnceWriteOneHeaderAndWholeRows) {
  constexpr int kRounds = 20;
  constexpr int kRows = 40;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const fs::path dir = root_ / std::to_string(round);
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<pid_t> children;
    for (int process = 0; process < 2; ++process) {
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        ::close(gate[1]);
        char byte;
        (void)!::read(gate[0], &byte, 1);  // returns when the parent closes the pipe
        int failures = 0;
        AnswerLogger log("g", {.log_dir = dir, .on_error = [&](const std::string&) { ++failures; }}, {});
        for (int n = 1; n <= kRows; ++n)
          log.record(answer(n, "copy " + std::to_string(process) + std::string(300, 'x')));
        ::_exit(failures == 0 && log.pending_rows() == 0 ? 0 : 1);
      }
      children.push_back(child);
    }
    ::close(gate[0]);
    ::close(gate[1]);
    for (pid_t child : children) {
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const auto rows = parse_csv(read(dir / "g_answers.csv"));
    ASSERT_TRUE(rows.has_value()) << "a row was cut or interleaved";
    ASSERT_EQ(rows->size(), 1u + 2 * kRows);
    EXPECT_EQ((*rows)[0], CsvRecord(ANSWER_LOG_COLUMNS.begin(), ANSWER_LOG_COLUMNS.end()));
    int next[2] = {1, 1};
    for (size_t i = 1; i < rows->size(); ++i) {
      const CsvRecord& row = (*rows)[i];
      ASSERT_EQ(row.size(), ANSWER_LOG_COLUMNS.size());
      const int process = row[5].starts_with("copy 1") ? 1 : 0;
      EXPECT_EQ(row[1], std::to_string(next[process]++));
    }
    EXPECT_TRUE(nlohmann::json::accept(read(dir / "g_answers.json")));
  }
}

}  // namespace
}  // namespace boralmi
