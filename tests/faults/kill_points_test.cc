// Moving a game and changing a player's name and code, killed with SIGKILL at
// each step in turn: a child process kills itself just before its n-th change
// to the disk (a write, fsync, rename, link, unlink, mkdir or truncate), for n
// from 1 until the child gets through. After each kill the next start
// (PlayerRoster::recover) finishes or undoes what was begun, and leaves no
// temporary file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "shared/answer_logger.h"
#include "shared/csv.h"
#include "shared/player_roster.h"
#include "shared/shared_session_logger.h"
#include "support/read_file.h"
#include "support/temp_folder.h"

namespace {

// Changes to the disk left before this process kills itself; 0: never.
int steps_left = 0;

void step() {
  if (steps_left > 0 && --steps_left == 0) ::raise(SIGKILL);
}

}  // namespace

// The changes to the disk that the game's file services make come here first
// (these definitions take the place of the C library's); outside a child of the
// tests below they are the plain system calls.
extern "C" {
ssize_t write(int fd, const void* data, size_t size) {
  step();
  return ::syscall(SYS_write, fd, data, size);
}
int fsync(int fd) {
  step();
  return static_cast<int>(::syscall(SYS_fsync, fd));
}
int renameat(int from_dir, const char* from, int to_dir, const char* to) noexcept {
  step();
#ifdef SYS_renameat
  return static_cast<int>(::syscall(SYS_renameat, from_dir, from, to_dir, to));
#else
  return static_cast<int>(::syscall(SYS_renameat2, from_dir, from, to_dir, to, 0));
#endif
}
int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) noexcept {
  step();
  return static_cast<int>(::syscall(SYS_linkat, from_dir, from, to_dir, to, flags));
}
int unlinkat(int dir, const char* name, int flags) noexcept {
  step();
  return static_cast<int>(::syscall(SYS_unlinkat, dir, name, flags));
}
int mkdirat(int dir, const char* name, mode_t mode) noexcept {
  step();
  return static_cast<int>(::syscall(SYS_mkdirat, dir, name, mode));
}
int ftruncate(int fd, off_t size) noexcept {
  step();
  return static_cast<int>(::syscall(SYS_ftruncate, fd, size));
}
}

namespace boralmi {
namespace {

namespace fs = std::filesystem;

// Runs `change` in a child that kills itself before its `n`-th change to the
// disk; whether it was killed (else it got through).
bool killed_at(int n, const std::function<void()>& change) {
  const pid_t child = ::fork();
  if (child == 0) {
    steps_left = n;
    change();
    ::_exit(0);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) {
    ADD_FAILURE() << "fork or waitpid failed";
    return false;
  }
  if (WIFSIGNALED(status)) {
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    return true;
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return false;
}

// The temporary files and move journals under `dir`.
std::vector<fs::path> leftovers(const fs::path& dir) {
  std::vector<fs::path> found;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".tmp") || name.find(".new-") != std::string::npos || name == MOVE_JOURNAL_FILE_NAME) {
      found.push_back(entry.path());
    }
  }
  return found;
}

// How many records of the CSV file `file` are `row`, byte for byte; the file
// must be valid CSV (or missing).
int count_row(const fs::path& file, const std::string& row) {
  const std::string text = read_file(file);
  EXPECT_TRUE(text.empty() || parse_csv(text).has_value()) << file << " is not valid CSV:\n" << text;
  int count = 0;
  for (size_t at = text.find(row); at != std::string::npos; at = text.find(row, at + row.size())) ++count;
  return count;
}

class KillPointsTest : public ::testing::Test {
 protected:
  static std::string session_row(const std::string& started_at, int answered) {
    const std::vector<std::string> fields = {"g",  "stopped", started_at, started_at,
                                             "60", "ko",      "0",        std::to_string(answered),
                                             "0",  "0",       "0",        std::to_string(answered)};
    return csv_record(fields);
  }
  static std::string answer_row(const std::string& started_at, int number) {
    const std::vector<std::string> fields = {started_at,  std::to_string(number),
                                             "1",         std::to_string(number),
                                             "cheaper",   "두부는 1,200원, \"콩\"은",
                                             "두부 | 콩", "콩",
                                             "콩",        "1",
                                             "900",       "touch",
                                             started_at};
    return csv_record(fields);
  }

  const std::string sessions_ = session_log_file_name("g");
  const std::string answers_ = answer_log_file_name("g");
  TempFolder root_{"kill_points"};
};

TEST_F(KillPointsTest, AMoveKilledAtAnyStepIsFinishedOrUndoneAtTheNextStart) {
  const std::string older = "2026-12-15T10:00:00", newer = "2026-12-16T10:00:00";
  const std::string session_header = csv_record(std::span<const std::string_view>(SESSION_LOG_COLUMNS));
  const std::string answer_header = csv_record(std::span<const std::string_view>(ANSWER_LOG_COLUMNS));
  std::set<std::string> outcomes;
  bool temporaries_seen = false;
  int n = 1;
  for (bool killed = true; killed && n < 400; ++n) {
    SCOPED_TRACE("killed before change " + std::to_string(n));
    const fs::path logs = root_ / std::to_string(n);
    fs::create_directories(logs);
    std::string id;
    {
      PlayerRoster roster(logs);
      id = roster.add("김영희", "", "").id;
      ASSERT_FALSE(id.empty());
    }
    const fs::path to = logs / "players" / id;
    write_bytes(logs / sessions_, session_header + session_row(older, 1) + session_row(newer, 2));
    write_bytes(logs / answers_,
                answer_header + answer_row(older, 1) + answer_row(newer, 1) + answer_row(newer, 2));
    // The target has a log already, with a game of its own.
    write_bytes(to / sessions_, session_header + session_row("2026-12-14T10:00:00", 1));

    killed = killed_at(n, [&] {
      PlayerRoster roster(logs);
      (void)move_last_game(roster.move_journal(), logs, to, sessions_, answers_);
    });
    // Never in neither folder, at any moment.
    const std::vector<std::string> rows = {session_row(newer, 2), answer_row(newer, 1), answer_row(newer, 2)};
    for (size_t i = 0; i < rows.size(); ++i) {
      const fs::path file = i == 0 ? fs::path(sessions_) : fs::path(answers_);
      EXPECT_GE(count_row(logs / file, rows[i]) + count_row(to / file, rows[i]), 1) << rows[i];
    }
    temporaries_seen = temporaries_seen || !leftovers(logs).empty();

    PlayerRoster next_start(logs);
    EXPECT_EQ(next_start.recover(), std::vector<std::string>{});
    // Whole in one folder, once; nothing else changed; nothing left over.
    const bool moved = count_row(to / sessions_, rows[0]) == 1;
    for (size_t i = 0; i < rows.size(); ++i) {
      const fs::path file = i == 0 ? fs::path(sessions_) : fs::path(answers_);
      EXPECT_EQ(count_row(logs / file, rows[i]), moved ? 0 : 1) << rows[i];
      EXPECT_EQ(count_row(to / file, rows[i]), moved ? 1 : 0) << rows[i];
    }
    EXPECT_EQ(count_row(logs / sessions_, session_row(older, 1)), 1);
    EXPECT_EQ(count_row(logs / answers_, answer_row(older, 1)), 1);
    EXPECT_EQ(count_row(to / sessions_, session_row("2026-12-14T10:00:00", 1)), 1);
    EXPECT_EQ(leftovers(logs), std::vector<fs::path>{});
    outcomes.insert(killed ? (moved ? "finished" : "undone") : "done");
  }
  std::printf("the move got through at change %d; a kill before each change before it\n", n - 1);
  EXPECT_GT(n, 10) << "the move took too few steps for a kill at each";
  EXPECT_LT(n, 400) << "the move never got through";
  EXPECT_EQ(outcomes, (std::set<std::string>{"done", "finished", "undone"}));
  EXPECT_TRUE(temporaries_seen) << "no kill left a temporary file for the next start to clean";
}

TEST_F(KillPointsTest, ANameAndItsCodeKilledAtAnyStepAreSavedBothOrNeither) {
  std::set<std::string> outcomes;
  int n = 1;
  for (bool killed = true; killed && n < 200; ++n) {
    SCOPED_TRACE("killed before change " + std::to_string(n));
    const fs::path logs = root_ / ("edit-" + std::to_string(n));
    std::string p1, p2;
    {
      PlayerRoster roster(logs);
      p1 = roster.add("김영희", "P017", "2026-12-16T10:00:00").id;
      p2 = roster.add("박철수", "", "2026-12-16T10:05:00").id;
      ASSERT_FALSE(p1.empty());
      ASSERT_FALSE(p2.empty());
    }
    killed = killed_at(n, [&] {
      PlayerRoster roster(logs);
      (void)roster.edit(p1, "김영자", "P099");
    });
    PlayerRoster next_start(logs);
    EXPECT_EQ(next_start.recover(), std::vector<std::string>{});
    ASSERT_EQ(next_start.load(), "");
    ASSERT_EQ(next_start.players().size(), 2u);
    const Player& player = next_start.players()[0];
    const std::string saved = player.name + " " + player.code;
    EXPECT_TRUE(saved == "김영희 P017" || saved == "김영자 P099") << saved;
    EXPECT_EQ(next_start.players()[1], (Player{p2, "박철수", "", "2026-12-16T10:05:00"}));
    // The player's own file says what the list says, so a list rebuilt from the folders agrees.
    const auto card = nlohmann::json::parse(read_file(logs / "players" / p1 / PLAYER_FILE_NAME));
    EXPECT_EQ(card["name"], player.name);
    EXPECT_EQ(card["code"], player.code);
    EXPECT_EQ(leftovers(logs), std::vector<fs::path>{});
    outcomes.insert(saved);
  }
  std::printf("the change got through at change %d; a kill before each change before it\n", n - 1);
  EXPECT_LT(n, 200) << "the change never got through";
  EXPECT_EQ(outcomes, (std::set<std::string>{"김영희 P017", "김영자 P099"}));
}

}  // namespace
}  // namespace boralmi
