#include "shared/game_move.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "shared/answer_logger.h"
#include "shared/csv.h"
#include "shared/player_roster.h"
#include "shared/shared_session_logger.h"
#include "support/temp_folder.h"
#include "support/tmpfs.h"

namespace boralmi {
namespace {

namespace fs = std::filesystem;

// Logs of a few games, as the loggers write them, in a folder.
class MoveGameTest : public ::testing::Test {
 protected:
  const std::string sessions_ = session_log_file_name("g");
  const std::string answers_ = answer_log_file_name("g");

  static std::string header(std::span<const std::string_view> columns) { return csv_record(columns); }
  static std::string session_row(const std::string& started_at, int answered) {
    const std::vector<std::string> fields = {"g",  "stopped", started_at, started_at,
                                             "60", "ko",      "0",        std::to_string(answered),
                                             "0",  "0",       "0",        std::to_string(answered)};
    return csv_record(fields);
  }
  static std::string answer_row(const std::string& started_at, int number) {
    const std::vector<std::string> fields = {started_at,  std::to_string(number),
                                             "1",         std::to_string(number),
                                             "cheaper",   "사과는 1,000원, \"배\"는",
                                             "사과 | 배", "사과",
                                             "사과",      "1",
                                             "900",       "touch",
                                             started_at};
    return csv_record(fields);
  }
  // Two games; a damaged row between them, and the first game's answers after it.
  void write_logs(const fs::path& dir) {
    fs::create_directories(dir);
    write_bytes(dir / sessions_, header(SESSION_LOG_COLUMNS) + session_row("2026-12-15T10:00:00", 2) +
                                     "broken,row\r\n" + session_row("2026-12-16T10:00:00", 3));
    write_bytes(dir / answers_,
                header(ANSWER_LOG_COLUMNS) + answer_row("2026-12-15T10:00:00", 1) +
                    answer_row("2026-12-16T10:00:00", 1) + answer_row("2026-12-15T10:00:00", 2) +
                    answer_row("2026-12-16T10:00:00", 2) + answer_row("2026-12-16T10:00:00", 3));
    write_bytes(dir / sidecar_name(sessions_), "{}\n");
  }
  // Moves the last game, the move recorded in the journal of the logs' players' folder.
  std::optional<std::string> move(const fs::path& from, const fs::path& to, MovedGame* moved = nullptr) {
    return move_last_game(journal(), from, to, sessions_, answers_, {}, moved);
  }
  fs::path journal() const { return folder_.path() / "players" / MOVE_JOURNAL_FILE_NAME; }
  // No temporary file and no move journal left under `dir`.
  static void expect_no_temporaries(const fs::path& dir) {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      EXPECT_FALSE(name.ends_with(".tmp") || name == MOVE_JOURNAL_FILE_NAME) << entry.path();
    }
  }
  TempFolder folder_{"move"};
};

TEST_F(MoveGameTest, TheLastGameMovesWholeAndNothingElseChanges) {
  const fs::path from = folder_.path(), to = folder_.path() / "players" / "p2";
  write_logs(from);
  MovedGame moved;
  EXPECT_EQ(move(from, to, &moved), std::nullopt);
  EXPECT_EQ(moved.started_at, "2026-12-16T10:00:00");
  EXPECT_EQ(moved.answers, 3);
  EXPECT_EQ(file_bytes(from / sessions_),
            header(SESSION_LOG_COLUMNS) + session_row("2026-12-15T10:00:00", 2) + "broken,row\r\n");
  EXPECT_EQ(file_bytes(from / answers_), header(ANSWER_LOG_COLUMNS) + answer_row("2026-12-15T10:00:00", 1) +
                                             answer_row("2026-12-15T10:00:00", 2));
  EXPECT_EQ(file_bytes(to / sessions_), header(SESSION_LOG_COLUMNS) + session_row("2026-12-16T10:00:00", 3));
  EXPECT_EQ(file_bytes(to / answers_), header(ANSWER_LOG_COLUMNS) + answer_row("2026-12-16T10:00:00", 1) +
                                           answer_row("2026-12-16T10:00:00", 2) +
                                           answer_row("2026-12-16T10:00:00", 3));
  EXPECT_EQ(file_bytes(to / sidecar_name(sessions_)), "{}\n");

  // Moved back, it goes behind the game that is there; a folder with no game left moves nothing.
  EXPECT_EQ(move(to, from, &moved), std::nullopt);
  EXPECT_EQ(file_bytes(to / sessions_), header(SESSION_LOG_COLUMNS));
  EXPECT_EQ(file_bytes(from / sessions_), header(SESSION_LOG_COLUMNS) +
                                              session_row("2026-12-15T10:00:00", 2) + "broken,row\r\n" +
                                              session_row("2026-12-16T10:00:00", 3));
  EXPECT_EQ(move(to, from, &moved), std::nullopt);
  EXPECT_EQ(moved.started_at, "");
  expect_no_temporaries(folder_.path());
}

// A game in both folders (a move killed midway, by a version without the
// journal): moved again, it is in the target once and gone from the source.
TEST_F(MoveGameTest, MovingAGameAgainAddsNothingTwice) {
  const fs::path from = folder_.path(), to = folder_.path() / "players" / "p2";
  write_logs(from);
  fs::create_directories(to);
  const std::string game = session_row("2026-12-16T10:00:00", 3);
  const std::string answers = answer_row("2026-12-16T10:00:00", 1) + answer_row("2026-12-16T10:00:00", 2) +
                              answer_row("2026-12-16T10:00:00", 3);
  write_bytes(to / sessions_, header(SESSION_LOG_COLUMNS) + game);
  write_bytes(to / answers_, header(ANSWER_LOG_COLUMNS) + answers);
  MovedGame moved;
  EXPECT_EQ(move(from, to, &moved), std::nullopt);
  EXPECT_EQ(moved.answers, 3);
  EXPECT_EQ(file_bytes(to / sessions_), header(SESSION_LOG_COLUMNS) + game);
  EXPECT_EQ(file_bytes(to / answers_), header(ANSWER_LOG_COLUMNS) + answers);
  EXPECT_EQ(file_bytes(from / sessions_),
            header(SESSION_LOG_COLUMNS) + session_row("2026-12-15T10:00:00", 2) + "broken,row\r\n");
  EXPECT_EQ(file_bytes(from / answers_), header(ANSWER_LOG_COLUMNS) + answer_row("2026-12-15T10:00:00", 1) +
                                             answer_row("2026-12-15T10:00:00", 2));
  expect_no_temporaries(folder_.path());
}

// The game named moves, not a newer row (a game left before its first answer,
// which the past games do not show); a game no log holds moves nothing.
TEST_F(MoveGameTest, TheGameNamedMoves) {
  const fs::path from = folder_.path(), to = folder_.path() / "players" / "p2";
  write_logs(from);
  const std::string stray = session_row("2026-12-16T11:00:00", 0);
  write_bytes(from / sessions_, file_bytes(from / sessions_) + stray);
  MovedGame moved;
  EXPECT_EQ(move_last_game(journal(), from, to, sessions_, answers_, "2026-12-16T10:00:00", &moved),
            std::nullopt);
  EXPECT_EQ(moved.started_at, "2026-12-16T10:00:00");
  EXPECT_EQ(file_bytes(to / sessions_), header(SESSION_LOG_COLUMNS) + session_row("2026-12-16T10:00:00", 3));
  EXPECT_TRUE(file_bytes(from / sessions_).ends_with("broken,row\r\n" + stray));
  EXPECT_EQ(move_last_game(journal(), from, to, sessions_, answers_, "2026-12-17T10:00:00", &moved),
            std::nullopt);
  EXPECT_EQ(moved.started_at, "");
}

TEST_F(MoveGameTest, FullDiskRefusesTheMoveAndChangesNothing) {
  const fs::path disk = folder_.path() / "disk";
  Tmpfs tmpfs(disk, "size=64k");
  if (!tmpfs.ok()) GTEST_SKIP() << "cannot mount a tmpfs here: " << tmpfs.error();
  const fs::path from = disk / "logs", to = disk / "logs" / "players" / "p1";
  write_logs(from);
  fs::create_directories(to);
  {
    std::ofstream filler(disk / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), block.size())) {
    }
  }
  const std::string sessions = file_bytes(from / sessions_), answers = file_bytes(from / answers_);
  const std::optional<std::string> error = move(from, to);
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->find(std::strerror(ENOSPC)), std::string::npos) << *error;
  EXPECT_EQ(file_bytes(from / sessions_), sessions);
  EXPECT_EQ(file_bytes(from / answers_), answers);
  EXPECT_FALSE(fs::exists(to / sessions_));
  EXPECT_FALSE(fs::exists(to / answers_));
  expect_no_temporaries(disk);
}

ino_t inode(const fs::path& file) {
  struct stat info {};
  EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
  return info.st_ino;
}

// Where the game's rows are the logs' last, the source is cut back in place and
// the target's log, which has a game of its own, appended in place: no log is
// written anew, so the move costs what the game holds.
TEST_F(MoveGameTest, TheLogsAreCutBackAndAppendedInPlace) {
  const fs::path from = folder_.path(), to = folder_.path() / "players" / "p2";
  fs::create_directories(to);
  const std::string before_sessions = header(SESSION_LOG_COLUMNS) + session_row("2026-12-15T10:00:00", 1);
  const std::string before_answers = header(ANSWER_LOG_COLUMNS) + answer_row("2026-12-15T10:00:00", 1);
  const std::string game = session_row("2026-12-16T10:00:00", 2);
  const std::string answers = answer_row("2026-12-16T10:00:00", 1) + answer_row("2026-12-16T10:00:00", 2);
  write_bytes(from / sessions_, before_sessions + game);
  write_bytes(from / answers_, before_answers + answers);
  const std::string theirs = header(SESSION_LOG_COLUMNS) + session_row("2026-12-14T10:00:00", 0);
  write_bytes(to / sessions_, theirs);
  const ino_t source = inode(from / answers_), target = inode(to / sessions_);
  MovedGame moved;
  ASSERT_EQ(move(from, to, &moved), std::nullopt);
  EXPECT_EQ(moved.answers, 2);
  EXPECT_EQ(file_bytes(from / sessions_), before_sessions);
  EXPECT_EQ(file_bytes(from / answers_), before_answers);
  EXPECT_EQ(file_bytes(to / sessions_), theirs + game);
  EXPECT_EQ(file_bytes(to / answers_), header(ANSWER_LOG_COLUMNS) + answers);
  EXPECT_EQ(inode(from / answers_), source);
  EXPECT_EQ(inode(to / sessions_), target);
  expect_no_temporaries(folder_.path());
}

// A move that a killed program recorded, and the logs as the kill (and other
// copies of the game since) left them: the next start finishes it, the game
// once in the target and gone from the source, every other row kept. The
// journal as an earlier version wrote it (no places) is finished as well.
TEST_F(MoveGameTest, RecordedMovesAreFinishedFromWhereTheyStopped) {
  const std::string started = "2026-12-16T10:00:00";
  const std::string before_sessions = header(SESSION_LOG_COLUMNS) + session_row("2026-12-15T10:00:00", 1);
  const std::string before_answers = header(ANSWER_LOG_COLUMNS) + answer_row("2026-12-15T10:00:00", 1);
  const std::string game = session_row(started, 2);
  const std::string answers = answer_row(started, 1) + answer_row(started, 2);
  const std::string theirs = header(SESSION_LOG_COLUMNS) + session_row("2026-12-14T10:00:00", 0);
  const std::string other = session_row("2026-12-16T11:00:00", 0);  // a game of another copy, written since
  struct Case {
    const char* name;
    bool with_places;
    std::string from_sessions, from_answers, to_sessions, to_answers;  // as the kill left them ("": none)
    std::string kept_sessions;                                         // the source's session log afterwards
  } cases[] = {
      {"recorded by an earlier version", false, before_sessions + game, before_answers + answers, theirs, "",
       before_sessions},
      {"nothing done yet", true, before_sessions + game, before_answers + answers, theirs, "",
       before_sessions},
      {"the target's write cut short inside a row", true, before_sessions + game, before_answers + answers,
       theirs + game.substr(0, 20), "", before_sessions},
      {"another game behind the one moved", true, before_sessions + game + other, before_answers + answers,
       theirs, "", before_sessions + other},
      {"the source cut back, another game written there since", true, before_sessions + other, before_answers,
       theirs + game, header(ANSWER_LOG_COLUMNS) + answers, before_sessions + other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder root("recorded");
    const fs::path from = root.path(), to = root.path() / "players" / "p2";
    fs::create_directories(to);
    write_bytes(from / sessions_, c.from_sessions);
    write_bytes(from / answers_, c.from_answers);
    write_bytes(to / sessions_, c.to_sessions);
    if (!c.to_answers.empty()) write_bytes(to / answers_, c.to_answers);
    // The journal as the move wrote it before it changed any log.
    nlohmann::ordered_json journal = {
        {"from", from.string()}, {"to", to.string()},    {"sessions", sessions_}, {"answers", answers_},
        {"started_at", started}, {"session_rows", game}, {"answer_rows", answers}};
    if (c.with_places) {
      journal["sessions_cut"] = before_sessions.size();
      journal["answers_cut"] = before_answers.size();
      journal["to_sessions_size"] = theirs.size();
      journal["to_answers_size"] = 0;
    }
    write_bytes(root.path() / "players" / MOVE_JOURNAL_FILE_NAME, journal.dump(2) + "\n");

    EXPECT_EQ(PlayerRoster(root.path()).recover(), std::vector<std::string>{});
    EXPECT_EQ(file_bytes(from / sessions_), c.kept_sessions);
    EXPECT_EQ(file_bytes(from / answers_), before_answers);
    EXPECT_EQ(file_bytes(to / sessions_), theirs + game);
    EXPECT_EQ(file_bytes(to / answers_), header(ANSWER_LOG_COLUMNS) + answers);
    expect_no_temporaries(root.path());
  }
}

// The journal holds text only: a game whose rows are not UTF-8 (a log saved in
// another encoding by hand) is not moved, and nothing changes.
TEST_F(MoveGameTest, RowsThatAreNotUtf8StayWhereTheyAre) {
  const fs::path from = folder_.path(), to = folder_.path() / "players" / "p2";
  write_logs(from);
  std::string sessions = file_bytes(from / sessions_);
  sessions += session_row("2026-12-17T10:00:00", 0)
                  .replace(2, 7,
                           "stopp\xe9"
                           "d");
  write_bytes(from / sessions_, sessions);
  const std::string answers = file_bytes(from / answers_);
  const std::optional<std::string> error = move(from, to);
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->find("UTF-8"), std::string::npos) << *error;
  EXPECT_EQ(file_bytes(from / sessions_), sessions);
  EXPECT_EQ(file_bytes(from / answers_), answers);
  EXPECT_FALSE(fs::exists(to / sessions_));
  expect_no_temporaries(folder_.path());
}

}  // namespace
}  // namespace boralmi
