/*
 * Runs SessionLogger through whole sessions against real files and checks the CSV bytes, the
 * reported errors and the rows still held in memory. The fixture gives each test its own temporary
 * directory and, through options(), a logger whose clocks read wall_ and steady_ and whose errors
 * land in errors_. A session goes from start() through counter changes to finish(), which appends
 * one row to the log, or to the fallback folder, or keeps it pending when neither can be written.
 * The last test leaves the fake clocks aside and races several processes on one new file.
 */
#include "shared/shared_session_logger.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <random>

#include "shared/csv.h"
#include "support/local_time.h"
#include "support/process_race.h"
#include "support/read_file.h"

namespace boralmi {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using std::chrono::steady_clock;
using std::chrono::system_clock;

// The tests compare whole files with this text, so the column order and the CRLF ending are part
// of the format being pinned.
constexpr const char* kHeader =
    "game,status,started_at,ended_at,duration_seconds,language,"
    "levels_cleared,correct_actions,wrong_actions,hints_used,restarts,score\r\n";

std::string read(const fs::path& path) { return read_file(path); }

// Real files in a fresh directory; both clocks are fakes the test moves.
class SessionLoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place with a unique suffix, so the pattern has to
    // be a writable string, and root_ is taken from it only after the call.
    std::string pattern = ::testing::TempDir() + "session_logger_test.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }

  // The clock and error callbacks capture the fixture itself, so moving wall_ or steady_ later in
  // a test is seen by a logger already built. The logger must not outlive the fixture. The
  // fallback path is captured by value; without one the callback returns nullopt.
  SessionLogger::Options options(fs::path log_dir, std::optional<fs::path> fallback = std::nullopt) {
    return {.log_dir = std::move(log_dir),
            .fallback_dir = [fallback] { return fallback; },
            .wall = [this] { return wall_; },
            .steady = [this] { return steady_; },
            .on_error = [this](const std::string& line) { errors_.push_back(line); }};
  }
  // Moves both clocks by the same amount, as real time would. Tests that need them to disagree set
  // wall_ and steady_ separately.
  void advance(std::chrono::milliseconds elapsed) {
    wall_ += elapsed;
    steady_ += elapsed;
  }
  // Puts a regular file where a directory is expected, so creating or using that directory fails
  // with "Not a directory". The temporary stream closes at the end of the statement, so the file
  // is complete on return.
  void block(const fs::path& path) { std::ofstream(path) << "not a directory"; }

  fs::path root_;
  // The 400 ms are there to be cut: rows show 09:26:53, and advancing by 5 s gives 09:26:58.
  system_clock::time_point wall_ = local_time(2025, 3, 14, 9, 26, 53, 400);
  // Only differences of this clock reach a row. Starting well above zero leaves room for the case
  // that steps it backwards.
  steady_clock::time_point steady_ = steady_clock::time_point{} + 1000h;
  std::vector<std::string> errors_;
};

TEST_F(SessionLoggerTest, WritesHeaderOnceAndOneCrLfRecordPerSession) {
  const fs::path dir = root_ / "base" / "session_logs";
  SessionLogger logger("memory_game", options(dir));
  EXPECT_EQ(logger.log_path(), dir / "memory_game_sessions.csv");

  // Called without a language, start() logs "ko"; the second session passes "en" to show the
  // argument replacing it. The two sessions share one logger, so the header must not be repeated
  // before the second row.
  logger.start();
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_FALSE(fs::exists(logger.log_path()));  // nothing is written during a session
  advance(5s);
  logger.finish(SessionStatus::kStopped);
  logger.start("en");
  logger.increment(SessionCounter::kCorrectActions);
  advance(61s);
  logger.finish(SessionStatus::kCompleted);

  EXPECT_EQ(read(logger.log_path()),
            std::string(kHeader) +
                "memory_game,stopped,2025-03-14T09:26:53,2025-03-14T09:26:58,5,ko,0,0,0,0,0,0\r\n"
                "memory_game,completed,2025-03-14T09:26:58,2025-03-14T09:27:59,61,en,0,1,0,0,0,0\r\n");
  EXPECT_TRUE(errors_.empty());
}

TEST_F(SessionLoggerTest, CompletedGameRow) {
  SessionLogger logger("halvek_66_price_compare", options(root_));
  logger.start("ko");
  int total_score = 0;
  for (int answer = 0; answer < 100; ++answer) {
    // The remainder is 6 for 14 answers (6, 13, ..., 97); 97 is let through by the second
    // condition, which leaves 13 wrong.
    const bool correct = answer % 7 != 6 || answer >= 91;  // 87 right, 13 wrong
    total_score += correct ? 1 : 0;
    logger.increment(correct ? SessionCounter::kCorrectActions : SessionCounter::kWrongActions);
    // set_metric replaces the value where increment adds to it, so the row ends with the last
    // total, 87, and not a sum of the running totals.
    logger.set_metric(SessionCounter::kScore, total_score);
  }
  wall_ = local_time(2025, 3, 14, 9, 41, 7, 950);
  // The clocks are moved by different amounts: 854.9 s here against 854.55 s on the wall. Either
  // would round to 855, so the expected 854 shows that the fraction is dropped.
  steady_ += 854900ms;
  logger.finish(SessionStatus::kCompleted);
  EXPECT_EQ(read(root_ / "halvek_66_price_compare_sessions.csv"),
            std::string(kHeader) +
                "halvek_66_price_compare,completed,2025-03-14T09:26:53,2025-03-14T09:41:07,854,ko,0,87,13,0,"
                "0,87\r\n");
}

// Times are cut to whole seconds; the duration comes from the monotonic clock
// and is truncated toward zero, whatever the wall clock does.
TEST_F(SessionLoggerTest, TimesAndDuration) {
  struct Case {
    const char* name;
    system_clock::time_point start_wall, end_wall;
    std::chrono::milliseconds steady_elapsed;
    const char* started_at;
    const char* ended_at;
    const char* duration;
  };
  // In the second case the printed times are 2 s apart while the duration is 1, since 1200 ms is
  // cut on its own and not derived from the two timestamps. With the wall clock set back, the end
  // precedes the start and the duration is still 30. A steady difference of -2 s is written as 0,
  // never as a negative number.
  const Case cases[] = {
      {"0.9 s", local_time(2025, 3, 14, 9, 26, 0, 0), local_time(2025, 3, 14, 9, 26, 0, 900), 900ms,
       "2025-03-14T09:26:00", "2025-03-14T09:26:00", "0"},
      {"fractions cut, not rounded", local_time(2025, 3, 14, 9, 26, 0, 900),
       local_time(2025, 3, 14, 9, 26, 2, 100), 1200ms, "2025-03-14T09:26:00", "2025-03-14T09:26:02", "1"},
      {"wall clock set back an hour", local_time(2025, 3, 14, 10, 0, 0), local_time(2025, 3, 14, 9, 0, 30),
       30500ms, "2025-03-14T10:00:00", "2025-03-14T09:00:30", "30"},
      {"steady source running backwards", local_time(2025, 12, 31, 23, 59, 59, 999),
       local_time(2026, 1, 1, 0, 0, 0, 1), -2000ms, "2025-12-31T23:59:59", "2026-01-01T00:00:00", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A folder per case keeps each log at one header and one row, which the size check below
    // relies on.
    const fs::path dir = root_ / c.name;
    SessionLogger logger("g", options(dir));
    wall_ = c.start_wall;
    logger.start();
    wall_ = c.end_wall;
    // steady_ is not reset between cases; the logger uses the difference since start(), so the
    // accumulated offset does not matter.
    steady_ += c.steady_elapsed;
    logger.finish(SessionStatus::kStopped);
    const auto records = parse_csv(read(logger.log_path()));
    ASSERT_TRUE(records.has_value());
    ASSERT_EQ(records->size(), 2u);
    EXPECT_EQ((*records)[1][2], c.started_at);
    EXPECT_EQ((*records)[1][3], c.ended_at);
    EXPECT_EQ((*records)[1][4], c.duration);
  }
}

// The status is one of SESSION_STATUSES, which need no quotes; the language
// is the caller's text.
TEST_F(SessionLoggerTest, QuotesTheLanguageWhenNeeded) {
  // The text holds a comma, quotes and a line break, each of which would split or corrupt an
  // unquoted field. In the file the field is wrapped in quotes and its inner quotes are doubled;
  // parsing it back must give the same string, with the CRLF still inside one record.
  const std::string language = "ko, \"KR\"\r\n";
  SessionLogger logger("g", options(root_));
  logger.start(language);
  logger.finish(SessionStatus::kStopped);
  const std::string text = read(logger.log_path());
  EXPECT_NE(text.find(",stopped,2025-"), std::string::npos) << text;
  EXPECT_NE(text.find(",\"ko, \"\"KR\"\"\r\n\",0,"), std::string::npos) << text;
  const auto records = parse_csv(text);
  ASSERT_TRUE(records.has_value());
  ASSERT_EQ(records->size(), 2u);
  EXPECT_EQ((*records)[1][1], "stopped");
  EXPECT_EQ((*records)[1][5], language);
}

TEST_F(SessionLoggerTest, ExistingEmptyFileGetsNoHeader) {
  SessionLogger logger("g", options(root_));
  // The temporary stream creates a zero-length file before the session. The header goes with
  // creating the file, not with finding it empty, so this log receives the row alone.
  std::ofstream(logger.log_path()).flush();
  logger.start();
  logger.finish(SessionStatus::kStopped);
  EXPECT_EQ(read(logger.log_path()),
            "g,stopped,2025-03-14T09:26:53,2025-03-14T09:26:53,0,ko,0,0,0,0,0,0\r\n");
}

TEST_F(SessionLoggerTest, TwoKeysInOneFolderWriteTwoFiles) {
  SessionLogger first("first_game", options(root_));
  SessionLogger second("second_game", options(root_));
  // The sessions overlap and end in the opposite order, so state shared between the loggers would
  // show up in the wrong file or status.
  first.start();
  second.start();
  second.finish(SessionStatus::kCompleted);
  first.finish(SessionStatus::kStopped);
  const std::string row_tail = ",2025-03-14T09:26:53,2025-03-14T09:26:53,0,ko,0,0,0,0,0,0\r\n";
  EXPECT_EQ(read(root_ / "first_game_sessions.csv"), kHeader + std::string("first_game,stopped") + row_tail);
  EXPECT_EQ(read(root_ / "second_game_sessions.csv"),
            kHeader + std::string("second_game,completed") + row_tail);
}

TEST_F(SessionLoggerTest, StrayCallsAndCounters) {
  using enum SessionCounter;
  const fs::path dir = root_ / "logs";
  SessionLogger logger("g", options(dir));
  // No session is open yet, so these changes are dropped rather than saved up for the next
  // start().
  logger.increment(kCorrectActions, 5);
  logger.set_metric(kScore, 9);
  logger.finish(SessionStatus::kStopped);
  EXPECT_FALSE(fs::exists(dir));  // finish while idle touches nothing
  EXPECT_EQ(logger.counter(kCorrectActions), 0);
  EXPECT_EQ(logger.counter(kScore), 0);

  logger.start();
  logger.increment(kWrongActions, 2);
  logger.start("ko");  // begins afresh: the counters above are dropped unwritten
  EXPECT_EQ(logger.counter(kWrongActions), 0);
  logger.increment(kCorrectActions);
  logger.increment(kCorrectActions, 2);
  // Metrics may be negative: the -4 is written to the row as it stands. The two increments before
  // it add up to 1 + 2 = 3.
  logger.set_metric(kScore, -4);
  EXPECT_EQ(logger.counter(kCorrectActions), 3);
  logger.finish(SessionStatus::kStopped);
  logger.finish(SessionStatus::kStopped);  // the second finish writes nothing
  logger.increment(kCorrectActions);
  EXPECT_FALSE(logger.active());
  EXPECT_FALSE(logger.started_at());
  EXPECT_EQ(logger.counter(kCorrectActions), 0);

  // A further session on the same logger must start from zero: the 3 and the -4 of the previous
  // row may not leak into this one.
  logger.start();
  logger.finish(SessionStatus::kCompleted);
  EXPECT_EQ(read(logger.log_path()),
            std::string(kHeader) +
                "g,stopped,2025-03-14T09:26:53,2025-03-14T09:26:53,0,ko,0,3,0,0,0,-4\r\n"
                "g,completed,2025-03-14T09:26:53,2025-03-14T09:26:53,0,ko,0,0,0,0,0,0\r\n");
}

// Each counter is written in the column of its own name, the six in column order.
TEST_F(SessionLoggerTest, EachCounterWritesItsOwnColumn) {
  // Six descriptive columns come first, from game to language, and the counters fill the rest.
  // Adding a counter therefore means extending both lists in the same order.
  ASSERT_EQ(SESSION_LOG_COLUMNS.size(), 6 + SESSION_COUNTERS.size());
  for (size_t i = 0; i < SESSION_COUNTERS.size(); ++i)
    EXPECT_EQ(SESSION_LOG_COLUMNS[6 + i], SESSION_COUNTERS[i]);

  SessionLogger logger("g", options(root_));
  logger.start();
  const SessionCounter counters[] = {SessionCounter::kLevelsCleared, SessionCounter::kCorrectActions,
                                     SessionCounter::kWrongActions,  SessionCounter::kHintsUsed,
                                     SessionCounter::kRestarts,      SessionCounter::kScore};
  ASSERT_EQ(std::size(counters), SESSION_COUNTERS.size());
  // Each counter gets a different value, 10 to 15, so two swapped columns cannot go unnoticed.
  // Wrong actions then gets 100 on top of its 12, which shows that increment builds on a value set
  // by set_metric.
  for (size_t i = 0; i < std::size(counters); ++i) logger.set_metric(counters[i], 10 + static_cast<int>(i));
  logger.increment(SessionCounter::kWrongActions, 100);
  logger.finish(SessionStatus::kCompleted);
  const auto records = parse_csv(read(logger.log_path()));
  ASSERT_TRUE(records && records->size() == 2);
  const CsvRecord& header = (*records)[0];
  const CsvRecord& row = (*records)[1];
  // Looks the value up by header name instead of position. For an unknown name the index equals
  // the header's length, and at() throws on a row of that length instead of reading past its end.
  const auto column = [&](std::string_view name) {
    return row.at(static_cast<size_t>(std::find(header.begin(), header.end(), name) - header.begin()));
  };
  EXPECT_EQ(column("levels_cleared"), "10");
  EXPECT_EQ(column("correct_actions"), "11");
  EXPECT_EQ(column("wrong_actions"), "112");
  EXPECT_EQ(column("hints_used"), "13");
  EXPECT_EQ(column("restarts"), "14");
  EXPECT_EQ(column("score"), "15");
}

TEST_F(SessionLoggerTest, UnusableLogDirectoryFallsBack) {
  block(root_ / "blocker");
  const fs::path dir = root_ / "blocker" / "session_logs";
  const fs::path fallback = root_ / "user data";
  SessionLogger logger("g", options(dir, fallback));

  // A directory that cannot be created is reported at once but does not stop the session. finish()
  // tries the log directory again, reports the second failure, and then writes to the fallback,
  // which did not exist until then.
  logger.start();
  EXPECT_TRUE(logger.active());
  ASSERT_EQ(errors_.size(), 1u);
  // The message names the file standing where a directory should be.
  const std::string reason = (root_ / "blocker").string() + ": Not a directory";
  EXPECT_EQ(errors_[0], "session log: cannot create the log directory: " + reason);

  logger.increment(SessionCounter::kCorrectActions);
  logger.finish(SessionStatus::kCompleted);
  ASSERT_EQ(errors_.size(), 2u);
  EXPECT_EQ(errors_[1], "session log: cannot write " + logger.log_path().string() + ": " + reason +
                            "; written to " + (fallback / "g_sessions.csv").string() + " instead");
  EXPECT_EQ(
      read(fallback / "g_sessions.csv"),
      std::string(kHeader) + "g,completed,2025-03-14T09:26:53,2025-03-14T09:26:53,0,ko,0,1,0,0,0,0\r\n");
  // A row accepted by the fallback counts as written and is not kept for the log directory.
  EXPECT_EQ(logger.pending_rows(), 0u);
}

// A link inside the log folder (a player's folder, or the log file itself)
// pointing out of it is not followed: the row goes to the fallback, as for a
// folder that cannot be used, and what the link points to stays as it was.
TEST_F(SessionLoggerTest, ALinkInTheLogFolderSendsTheRowToTheFallback) {
  const fs::path outside = root_ / "outside";
  fs::create_directories(outside);
  std::ofstream(outside / "g_sessions.csv") << "keep\n";
  const fs::path dir = root_ / "session_logs" / "players" / "p1";
  // Only the parent is created here, because the last component is a link in one pass and a real
  // folder in the other.
  fs::create_directories(dir.parent_path());
  for (const bool whole_folder : {true, false}) {
    SCOPED_TRACE(whole_folder ? "the player's folder a link" : "the log file a link");
    // remove_all deletes a symbolic link itself and does not descend into its target, so the
    // outside folder survives the change of pass.
    fs::remove_all(dir);
    if (whole_folder) {
      fs::create_directory_symlink(outside, dir);
    } else {
      fs::create_directories(dir);
      fs::create_symlink(outside / "g_sessions.csv", dir / "g_sessions.csv");
    }
    // A separate fallback for each pass keeps the expected content at one header and one row.
    const fs::path fallback = root_ / (whole_folder ? "data-1" : "data-2");
    errors_.clear();
    SessionLogger logger("g", options(dir, fallback));
    logger.start();
    logger.finish(SessionStatus::kStopped);
    ASSERT_FALSE(errors_.empty());
    EXPECT_NE(errors_.back().find("written to " + (fallback / "g_sessions.csv").string() + " instead"),
              std::string::npos)
        << errors_.back();
    EXPECT_EQ(
        read(fallback / "g_sessions.csv"),
        std::string(kHeader) + "g,stopped,2025-03-14T09:26:53,2025-03-14T09:26:53,0,ko,0,0,0,0,0,0\r\n");
    EXPECT_EQ(read(outside / "g_sessions.csv"), "keep\n");
    EXPECT_FALSE(fs::exists(outside / "g_sessions.json"));
  }
}

// When neither place takes the row it stays in memory, and reaches the first
// place that works again, in order, at the next finish or flush_pending().
TEST_F(SessionLoggerTest, RowsKeptUntilAPlaceWorks) {
  struct Case {
    const char* name;
    bool repair_log_dir;  // else the fallback is repaired
    bool by_finish;       // else by flush_pending()
  };
  const Case cases[] = {
      {"log dir repaired, next finish", true, true},
      {"log dir repaired, flush", true, false},
      {"fallback repaired, flush", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path base = root_ / c.name;
    fs::create_directories(base);
    block(base / "logs");
    block(base / "fallback");
    errors_.clear();
    SessionLogger logger("g", options(base / "logs", base / "fallback"));

    logger.start();
    logger.finish(SessionStatus::kStopped);
    ASSERT_EQ(logger.pending_rows(), 1u);
    // One message comes from start(), which could not create the folder, and one from finish(),
    // which names both failed places and the number of rows held.
    ASSERT_EQ(errors_.size(), 2u);
    EXPECT_EQ(errors_[1], "session log: cannot write " + logger.log_path().string() + ": " +
                              (base / "logs").string() + ": Not a directory; fallback " +
                              (base / "fallback").string() +
                              ": Not a directory; 1 row(s) kept in memory for a later attempt");
    logger.start();
    advance(2s);
    logger.finish(SessionStatus::kStopped);
    EXPECT_EQ(logger.pending_rows(), 2u);

    // Removing the blocking file is enough of a repair: the logger creates the directory itself
    // when it next writes.
    fs::remove(base / (c.repair_log_dir ? "logs" : "fallback"));
    std::string expected = std::string(kHeader) +
                           "g,stopped,2025-03-14T09:26:53,2025-03-14T09:26:53,0,ko,0,0,0,0,0,0\r\n"
                           "g,stopped,2025-03-14T09:26:53,2025-03-14T09:26:55,2,ko,0,0,0,0,0,0\r\n";
    // The two kept rows must precede the new one, so finish() writes the backlog before its own
    // row. The new session starts at 09:26:55 because the clock was moved by 2 s above.
    if (c.by_finish) {
      logger.start();
      logger.finish(SessionStatus::kCompleted);
      expected += "g,completed,2025-03-14T09:26:55,2025-03-14T09:26:55,0,ko,0,0,0,0,0,0\r\n";
    } else {
      logger.flush_pending();
    }
    EXPECT_EQ(logger.pending_rows(), 0u);
    EXPECT_EQ(read(base / (c.repair_log_dir ? "logs" : "fallback") / "g_sessions.csv"), expected);
    // Put back so that the next case's rows carry the same timestamps.
    wall_ = local_time(2025, 3, 14, 9, 26, 53, 400);
  }
}

TEST_F(SessionLoggerTest, RowsStillUnwrittenAtDestructionAreReported) {
  block(root_ / "logs");
  {
    SessionLogger logger("g", options(root_ / "logs"));
    logger.start("ko");
    logger.finish(SessionStatus::kStopped);
    // Drops the messages from start() and finish(), so the three checked below come from the
    // destructor: a last failed attempt, the count of lost rows, and the row itself without its
    // CRLF.
    errors_.clear();
  }
  ASSERT_EQ(errors_.size(), 3u);
  EXPECT_NE(errors_[0].find("1 row(s) kept"), std::string::npos) << errors_[0];
  EXPECT_EQ(errors_[1], "session log: 1 unwritten row(s) lost:");
  EXPECT_EQ(errors_[2], "g,stopped,2025-03-14T09:26:53,2025-03-14T09:26:53,0,ko,0,0,0,0,0,0");
}

// Copies of the game finish their sessions into one new log at the same moment,
// round after round, each round in a fresh folder, with the real clocks: the file
// gets one header, first, and every row whole, each copy's rows in its own order.
TEST_F(SessionLoggerTest, ProcessesCreatingOneLogTogetherWriteOneHeaderFirst) {
  constexpr int kRounds = 40;
  constexpr int kProcesses = 4;
  constexpr int kRowsEach = 2;
  const std::string padding(300, 'x');  // long rows, which a torn write would cut
  const unsigned seed = std::random_device{}();
  const std::string failure = race_processes(kProcesses, kRounds, 200, seed, [&](int round, int process) {
    int failures = 0;
    // Each process builds its own logger on the round's shared folder, so nothing but the file
    // itself connects them. A reported error or a row left pending makes the process fail the
    // round.
    SessionLogger logger("g", SessionLogger::Options{.log_dir = root_ / std::to_string(round),
                                                     .on_error = [&](const std::string&) { ++failures; }});
    for (int row = 0; row < kRowsEach; ++row) {
      logger.start("process " + std::to_string(process) + padding);
      // The score carries the row's number within its process, and the language carries the
      // process number; the checks below use the two to put the file back in order.
      logger.set_metric(SessionCounter::kScore, row);
      logger.finish(SessionStatus::kStopped);
    }
    return failures == 0 && logger.pending_rows() == 0;
  });
  ASSERT_EQ(failure, "") << "seed " << seed;

  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round) + ", seed " + std::to_string(seed));
    const std::string text = read(root_ / std::to_string(round) / "g_sessions.csv");
    ASSERT_TRUE(text.starts_with(kHeader)) << text;
    const auto records = parse_csv(text);
    ASSERT_TRUE(records.has_value()) << "a record was cut or interleaved:\n" << text;
    // One header and 4 * 2 rows make 9 records; a second header would make 10 and a lost row 8.
    ASSERT_EQ(records->size(), 1u + kProcesses * kRowsEach) << text;
    std::vector<int> next_row(kProcesses, 0);
    for (size_t i = 1; i < records->size(); ++i) {
      const CsvRecord& record = (*records)[i];
      ASSERT_EQ(record.size(), 12u) << text;
      // "process " is eight characters long, so index 8 is the digit. This reads a single digit
      // and holds for at most ten processes.
      const int process = record[5][8] - '0';
      ASSERT_TRUE(process >= 0 && process < kProcesses) << text;
      EXPECT_EQ(record[5], "process " + std::to_string(process) + padding);
      // Rows of different processes may alternate freely, but those of one process must show 0 and
      // then 1.
      EXPECT_EQ(record[11], std::to_string(next_row[process]++));
    }
    EXPECT_EQ(next_row, std::vector<int>(kProcesses, kRowsEach));
  }
}

}  // namespace
}  // namespace boralmi
