/*
 * Checks how logged games become the figures of the progress view. Most tests fill a
 * ProgressHistory by hand and pass it to build_progress with a fixed today; others write log
 * files, raw or through the real loggers, and go through read_progress_history first. An answer
 * belongs to the game whose start time it carries, so that text is the key joining the two logs
 * throughout. The last test ties both halves together: reading just the ends of the logs must give
 * the same figures as everything written.
 */
#include "shared/progress.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "shared/answer_logger.h"
#include "shared/shared_session_logger.h"
#include "support/local_time.h"
#include "support/temp_folder.h"

namespace boralmi {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using std::chrono::year_month_day;

// The order matters: build_progress returns its kinds in this order, and the tests index them by
// it, so kinds[2] is "unit".
constexpr std::array<std::string_view, 4> kKinds = {"cheaper", "gap", "unit", "bundle"};

year_month_day date(int y, unsigned m, unsigned d) {
  return year_month_day{std::chrono::year(y), std::chrono::month(m), std::chrono::day(d)};
}

// Gives the form the logs use, such as 2025-03-05T10:00:00. Those 19 characters and the terminator
// fit the buffer for a four-digit year.
std::string day_text(year_month_day day, int hour = 10) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:00:00", static_cast<int>(day.year()),
                static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()), hour);
  return text;
}

// started_at must be a time log_date accepts, since its result is dereferenced unchecked. The
// defaults give a finished game with answers, so it counts as played.
SessionEntry game(const std::string& started_at, bool completed = true, int score = 80, int answered = 100) {
  return {started_at, *log_date(started_at), completed, score, answered};
}

// One game a day from 2025-01-01, at ten o'clock.
std::string nth_day(int n) {
  // Going through sys_days carries over month ends: n = 30 is January 31 and n = 31 is February 1.
  return day_text(year_month_day(std::chrono::sys_days(date(2025, 1, 1)) + std::chrono::days(n)));
}

TEST(ProgressTest, NoGameYet) {
  // The damaged count is passed through even when there is no game to show.
  const Progress progress = build_progress({.damaged_rows = 3}, date(2025, 3, 14), kKinds);
  EXPECT_FALSE(progress.has_games());
  EXPECT_TRUE(progress.score_games().empty());
  ASSERT_EQ(progress.kinds.size(), 4u);
  for (const KindAccuracy& kind : progress.kinds) {
    EXPECT_FALSE(kind.recent.percent().has_value());
    EXPECT_FALSE(kind.earlier.percent().has_value());
  }
  // Three full weeks are 21 days, and Sunday to Friday adds 6.
  ASSERT_EQ(progress.days.size(), 27u);  // a Friday: the fourth week up to today
  for (const CalendarDay& day : progress.days) EXPECT_FALSE(day.played());
  EXPECT_EQ(progress.damaged_rows, 3);
}

TEST(ProgressTest, ScoresOfTheLastGames) {
  struct Case {
    int games;
    size_t figures, bars;
  };
  // The limits are 25 games with figures and 20 score bars. 22 games lie between the two, so the
  // bars are cut while the figures are not.
  for (const Case& c : {Case{3, 3, 3}, Case{22, 22, 20}, Case{30, 25, 20}}) {
    SCOPED_TRACE(std::to_string(c.games) + " games");
    ProgressHistory history;
    // The score equals n, so a game shifted by one place shows up. The modulo 7 varies the other
    // fields independently of the limits.
    for (int n = 0; n < c.games; ++n)
      history.sessions.push_back(game(nth_day(n), n % 7 != 3, n, 100 - n % 7));
    const Progress progress = build_progress(history, date(2025, 3, 14), kKinds);
    ASSERT_EQ(progress.games.size(), c.figures);
    ASSERT_EQ(progress.score_games().size(), c.bars);
    // Bars and figures end at the same newest game; the cut takes the oldest ones.
    EXPECT_EQ(progress.score_games().back(), progress.games.back());
    // For 30 games this is 30 - 25 = 5, so games 5 to 29 are expected, oldest first.
    const int first = c.games - static_cast<int>(c.figures);
    for (size_t i = 0; i < progress.games.size(); ++i) {
      const GameFigures& figures = progress.games[i];
      const int n = first + static_cast<int>(i);
      EXPECT_EQ(figures.started_at, nth_day(n));
      EXPECT_EQ(figures.date, *log_date(nth_day(n)));
      EXPECT_EQ(figures.score, n);
      EXPECT_EQ(figures.answered, 100 - n % 7);
      EXPECT_EQ(figures.completed, n % 7 != 3);
      // The last five are recent. Adding 5 on the left keeps the unsigned arithmetic from wrapping
      // when there are just 3 games.
      EXPECT_EQ(figures.recent, i + 5 >= c.figures);
    }
  }
}

// Seven games: the last five are recent, the two before them earlier.
TEST(ProgressTest, AccuracyPerKindRecentAgainstEarlier) {
  ProgressHistory history;
  for (int n = 0; n < 7; ++n) history.sessions.push_back(game(nth_day(n)));
  // The answer carries the same start text as game(nth_day(game_day)), which is what assigns it to
  // that game.
  const auto answer = [&](int game_day, const char* kind, bool correct) {
    history.answers.push_back({nth_day(game_day), kind, correct, 1000});
  };
  answer(0, "cheaper", true);
  answer(0, "cheaper", false);
  answer(1, "gap", true);
  answer(2, "cheaper", true);
  answer(2, "unit", false);
  answer(6, "unit", true);
  answer(6, "unit", true);
  answer(6, "mystery", true);  // a kind not asked for counts nowhere
  history.answers.push_back({"2024-12-01T10:00:00", "cheaper", false, 1000});  // of no game shown

  const Progress progress = build_progress(history, date(2025, 1, 7), kKinds);
  ASSERT_EQ(progress.kinds.size(), 4u);
  struct Expected {
    Tally recent, earlier;
  };
  // Tallies are correct, then asked. Games 0 and 1 are earlier, 2 to 6 recent: "cheaper" has 1 of
  // 2 from game 0 and 1 of 1 from game 2, and "unit" has 2 of 3 from games 2 and 6.
  const Expected expected[] = {{{1, 1}, {1, 2}}, {{0, 0}, {1, 1}}, {{2, 3}, {0, 0}}, {{0, 0}, {0, 0}}};
  for (size_t k = 0; k < kKinds.size(); ++k) {
    SCOPED_TRACE(kKinds[k]);
    EXPECT_EQ(progress.kinds[k].kind, kKinds[k]);
    EXPECT_EQ(progress.kinds[k].recent, expected[k].recent);
    EXPECT_EQ(progress.kinds[k].earlier, expected[k].earlier);
  }
  EXPECT_EQ(progress.kinds[2].recent.percent(), 67);
  EXPECT_EQ(progress.kinds[0].earlier.percent(), 50);
  // Nothing asked means no percentage, which is not the same as 0 percent.
  EXPECT_FALSE(progress.kinds[1].recent.percent().has_value());
}

TEST(ProgressTest, PercentRoundsHalfUp) {
  struct Case {
    Tally tally;
    std::optional<int> percent;
  };
  // The halves are the cases that matter: 1 of 8 is 12.5 and becomes 13, 1 of 200 is 0.5 and
  // becomes 1, while 1 of 201 falls just below a half and becomes 0.
  const Case cases[] = {{{0, 0}, std::nullopt}, {{0, 5}, 0},  {{5, 5}, 100}, {{1, 3}, 33},
                        {{2, 3}, 67},           {{1, 8}, 13}, {{1, 200}, 1}, {{1, 201}, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.tally.percent(), c.percent) << c.tally.correct << " of " << c.tally.asked;
  }
}

TEST(ProgressTest, MedianAnswerTimePerGame) {
  struct Case {
    const char* name;
    std::vector<long long> times;
    std::optional<long long> median;
  };
  // Times are given out of order, so the median has to sort them. For 1002 and 1001 the middle is
  // 1001.5, and the fraction is dropped.
  const Case cases[] = {
      {"no answers", {}, std::nullopt},
      {"one", {3000}, 3000},
      {"odd count", {1000, 5000, 2000}, 2000},
      {"even count: between the middle two", {10000, 1000, 3000, 2000}, 2500},
      {"half a millisecond cut", {1002, 1001}, 1001},
      {"a very slow answer does not move it", {900, 1100, 1000, 600000, 950}, 1000},
  };
  ProgressHistory history;
  // All cases share one history, a game a day, so this also shows that the answers of one game do
  // not reach the median of another.
  for (size_t n = 0; n < std::size(cases); ++n) {
    history.sessions.push_back(game(nth_day(static_cast<int>(n))));
    for (long long ms : cases[n].times)
      history.answers.push_back({nth_day(static_cast<int>(n)), "gap", true, ms});
  }
  const Progress progress = build_progress(history, date(2025, 1, 7), kKinds);
  // The game without answers is here too, because its session row says 100 were answered. The
  // sizes must match before games[n] can stand for cases[n].
  ASSERT_EQ(progress.games.size(), std::size(cases));
  for (size_t n = 0; n < std::size(cases); ++n) {
    EXPECT_EQ(progress.games[n].median_response_ms, cases[n].median) << cases[n].name;
  }
}

// Four weeks from Sunday to Saturday, the last one this week up to today,
// across the end of a month.
TEST(ProgressTest, CalendarOfFourWeeksFromSunday) {
  // The week began on March 2, and three weeks before that is February 9. Up to today that makes
  // 21 + 4 = 25 days.
  const year_month_day today = date(2025, 3, 5);  // a Wednesday
  ProgressHistory history;
  for (const auto& [day, hour] :
       std::vector<std::pair<year_month_day, int>>{{date(2025, 2, 8), 10},  // a day too early
                                                   {date(2025, 2, 9), 23},
                                                   {date(2025, 2, 28), 8},
                                                   {date(2025, 2, 28), 20},
                                                   {date(2025, 3, 5), 0},
                                                   {date(2025, 3, 5), 9},
                                                   {date(2025, 3, 5), 23},
                                                   {date(2025, 3, 6), 10}}) {  // after today
    history.sessions.push_back(game(day_text(day, hour)));
  }
  const Progress progress = build_progress(history, today, kKinds);
  // Index 19 is February 28 and index 20 is March 1, as 2025 is not a leap year.
  ASSERT_EQ(progress.days.size(), 25u);
  EXPECT_EQ(progress.days.front().date, date(2025, 2, 9));
  EXPECT_EQ(progress.days[19].date, date(2025, 2, 28));
  EXPECT_EQ(progress.days[20].date, date(2025, 3, 1));
  EXPECT_EQ(progress.days.back().date, today);
  std::vector<int> games;
  for (const CalendarDay& day : progress.days) games.push_back(day.games);
  // The eight games give 1 + 2 + 3 = 6 here: the one on February 8 and the one on March 6 fall
  // outside. Games at midnight and at 23 o'clock belong to their own date.
  std::vector<int> expected(25, 0);
  expected[0] = 1;
  expected[19] = 2;
  expected[24] = 3;
  EXPECT_EQ(games, expected);

  // Whatever the weekday of today, the first day is a Sunday and today ends the fourth week's days.
  const std::pair<year_month_day, size_t> cases[] = {
      {date(2025, 3, 2), 22}, {date(2025, 3, 8), 28}, {date(2024, 12, 31), 24}};
  // A Sunday gives the fewest days, 21 + 1 = 22, and a Saturday the most, 28. The Tuesday at the
  // end of 2024 gives 24.
  for (const auto& [day, count] : cases) {
    const Progress other = build_progress({}, day, kKinds);
    ASSERT_EQ(other.days.size(), count) << static_cast<unsigned>(day.day());
    EXPECT_EQ(std::chrono::weekday(std::chrono::sys_days(other.days.front().date)), std::chrono::Sunday);
    EXPECT_EQ(other.days.back().date, day);
  }
}

TEST(ProgressTest, LogTimes) {
  struct Case {
    const char* text;
    std::optional<year_month_day> date;
  };
  // The form is strict: two-digit months, a T between date and time, nothing after the seconds,
  // and plain ASCII digits. The date has to exist as well, so February 29 passes in 2024 and fails
  // in 2025.
  const Case cases[] = {
      {"2025-03-14T09:26:53", date(2025, 3, 14)}, {"2024-02-29T23:59:59", date(2024, 2, 29)},
      {"2025-02-29T10:00:00", std::nullopt},      {"2025-03-14 09:26:53", std::nullopt},
      {"2025-03-14T24:00:00", std::nullopt},      {"2025-3-14T09:26:53", std::nullopt},
      {"2025-03-14T09:26:53Z", std::nullopt},     {"", std::nullopt},
      {"２025-03-14T09:26:53", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(log_date(c.text), c.date) << c.text;
}

// Rows written straight into the logs, as another program or a damaged disk could leave them.
struct RawLogs {
  // Must stay the first member: the two paths below are initialised from it, in the order of
  // declaration.
  TempFolder root{"progress_raw"};
  fs::path sessions = root.path() / "g_sessions.csv";
  fs::path answers = root.path() / "g_answers.csv";

  static std::string header(std::span<const std::string_view> columns) {
    std::string line;
    // The comma goes before each name but the first, told apart by the line still being empty.
    for (std::string_view column : columns) line += (line.empty() ? "" : ",") + std::string(column);
    return line + "\r\n";
  }
  // Both files start with a header row. Each stream is a temporary that closes at the end of its
  // statement, so the bytes are in the file before anything reads it.
  RawLogs() {
    std::ofstream(sessions, std::ios::binary) << header(SESSION_LOG_COLUMNS);
    std::ofstream(answers, std::ios::binary) << header(ANSWER_LOG_COLUMNS);
  }
  // Appends one row, with the values put in unquoted and unchecked so that a test can write
  // numbers no logger would. The start time also fills the field after it.
  void session(const std::string& started_at, const std::string& correct, const std::string& wrong,
               const std::string& score, const std::string& status = "completed") const {
    std::ofstream(sessions, std::ios::binary | std::ios::app)
        << "g," << status << "," << started_at << "," << started_at << ",60,ko,1," << correct << "," << wrong
        << ",0,0," << score << "\r\n";
  }
  // started_at is the game's key, while answered_at is the clock time of the answer. They are
  // separate arguments so that a test can make them disagree.
  void answer(const std::string& started_at, const std::string& response_ms, const std::string& answered_at,
              const std::string& kind = "gap") const {
    std::ofstream(answers, std::ios::binary | std::ios::app)
        << started_at << ",1,1,1," << kind << ",q,a|b,1,1,1," << response_ms << ",mouse," << answered_at
        << "\r\n";
  }
  ProgressHistory read(year_month_day today) const { return read_progress_history(sessions, answers, today); }
};

// Values no game can produce make their row a damaged row: no figure, no overflow.
TEST(ProgressTest, ValuesNoGameCanProduceAreDamagedRows) {
  // Has to outlive the table below, which holds pointers into it.
  const std::string started = "2025-03-14T10:00:00";
  struct Case {
    const char* name;
    const char *correct, *wrong, *score, *started_at;
  };
  // In the third case each count is allowed alone, but 60 + 60 = 120 is more than the 100 answers
  // a game can have.
  const Case sessions[] = {
      {"negative count", "-3", "2", "1", started.c_str()},
      {"count above 100", "101", "0", "101", started.c_str()},
      {"answers above 100 together", "60", "60", "60", started.c_str()},
      {"score above 100", "3", "2", "2147483647", started.c_str()},
      {"too large for a number", "99999999999999999999", "0", "1", started.c_str()},
      {"date that does not parse", "3", "2", "3", "2025-02-30T10:00:00"},
  };
  for (const Case& c : sessions) {
    SCOPED_TRACE(c.name);
    RawLogs logs;
    // A good row comes first, so the test also sees that a damaged row does not take its neighbour
    // with it. Its 4 + 1 = 5 answers identify the survivor below.
    logs.session("2025-03-13T10:00:00", "4", "1", "4");
    logs.session(c.started_at, c.correct, c.wrong, c.score);
    const ProgressHistory history = logs.read(date(2025, 3, 14));
    EXPECT_EQ(history.damaged_rows, 1);
    ASSERT_EQ(history.sessions.size(), 1u);
    EXPECT_EQ(history.sessions[0].answered, 5);
  }

  struct AnswerCase {
    const char* name;
    const char* response_ms;
    bool damaged;
  };
  // A day is 24 * 60 * 60 * 1000 = 86400000 ms, and the limit itself is still accepted. The last
  // value is one more than a signed 64-bit number can hold.
  const AnswerCase answers[] = {
      {"a day exactly", "86400000", false},
      {"over a day", "86400001", true},
      {"negative", "-1", true},
      {"too large for a number", "9223372036854775808", true},
  };
  for (const AnswerCase& c : answers) {
    SCOPED_TRACE(c.name);
    RawLogs logs;
    logs.session(started, "1", "1", "1");
    logs.answer(started, "1500", "2025-03-14T10:00:05");
    logs.answer(started, c.response_ms, "2025-03-14T10:00:10");
    const ProgressHistory history = logs.read(date(2025, 3, 14));
    EXPECT_EQ(history.damaged_rows, c.damaged ? 1 : 0);
    // The good answer written before it stays in either case.
    EXPECT_EQ(history.answers.size(), c.damaged ? 1u : 2u);
  }
}

// A game left before its first answer stays in the log but is no bar and no
// played day, and many of them push no real game out of the figures.
TEST(ProgressTest, GamesWithNoAnswerAreNeitherBarsNorPlayedDays) {
  RawLogs logs;
  // These run to January 30, so January 31 holds nothing but the games left at once.
  for (int n = 0; n < 30; ++n) logs.session(nth_day(n), "4", "1", "4");
  // Thirty games from 2025-01-01, then 30 presses that left their game at once on 2025-01-31.
  for (int k = 0; k < 30; ++k)
    logs.session(day_text(date(2025, 1, 31), k % 14 + 8), "0", "0", "0", "stopped");
  // The calendar for this Wednesday starts on January 12, so January 30 and 31 are both in it.
  const year_month_day today = date(2025, 2, 5);
  const ProgressHistory history = logs.read(today);
  EXPECT_EQ(history.damaged_rows, 0);
  const Progress progress = build_progress(history, today, kKinds);
  // Were the 30 empty games counted, they would fill all 25 places. Instead these are games 5 to
  // 29 of the real ones.
  ASSERT_EQ(progress.games.size(), 25u);
  EXPECT_EQ(progress.games.back().started_at, nth_day(29));
  for (const GameFigures& game : progress.games) EXPECT_GT(game.answered, 0);
  // 2025-01-31 saw only games with no answer.
  const auto jan31 = std::find_if(progress.days.begin(), progress.days.end(),
                                  [](const CalendarDay& day) { return day.date == date(2025, 1, 31); });
  ASSERT_NE(jan31, progress.days.end());
  EXPECT_FALSE(jan31->played());
  // The day before has a real game, which shows that the calendar leaves out the empty games and
  // not the days around them.
  EXPECT_TRUE(std::prev(jan31)->played());

  // The same from figures built straight from the rows.
  const Progress direct = build_progress({.sessions = {game(nth_day(1)), game(nth_day(2), false, 0, 0)}},
                                         date(2025, 1, 5), kKinds);
  ASSERT_EQ(direct.games.size(), 1u);
  EXPECT_EQ(std::count_if(direct.days.begin(), direct.days.end(), [](auto& d) { return d.played(); }), 1);
}

// A clock set back during a game gives its answers times before its start;
// reading stops at the answers of older games, not at older times.
TEST(ProgressTest, AClockSetBackDuringAGameLosesNoneOfItsAnswers) {
  RawLogs logs;
  // This older game is the 26th from the end. Its answers carry later clock times than those of
  // the games after it, so a reader that stopped at times would go wrong.
  logs.session("2025-03-14T09:00:00", "2", "0", "2");
  logs.answer("2025-03-14T09:00:00", "1000", "2025-03-14T09:00:10");
  logs.answer("2025-03-14T09:00:00", "1000", "2025-03-14T09:00:20");
  for (int n = 0; n < 25; ++n) {
    // The minute is padded to two digits, as the log's time form requires.
    const std::string start = "2025-03-14T10:" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ":00";
    // The clock went back an hour after each game started.
    logs.answer(start, "2000", "2025-03-14T08:30:00");
    logs.answer(start, "3000", "2025-03-14T08:30:05");
    logs.session(start, "1", "1", "1");
  }
  const ProgressHistory history = logs.read(date(2025, 3, 14));
  // 25 games with 2 answers each. The two answers of the nine o'clock game are not read, since it
  // is beyond the games that get figures.
  EXPECT_EQ(history.answers.size(), 50u);
  const Progress progress = build_progress(history, date(2025, 3, 14), kKinds);
  ASSERT_EQ(progress.games.size(), 25u);
  // Halfway between 2000 and 3000, so both answers reached their game.
  for (const GameFigures& game : progress.games) EXPECT_EQ(game.median_response_ms, 2500) << game.started_at;
}

// A game whose program ended before it wrote the session row (a crash, a
// killed browser tab) keeps its answers: it shows as a stopped game.
TEST(ProgressTest, AnswersOfAGameWithoutASessionRowShowAsAStoppedGame) {
  const year_month_day today = date(2025, 3, 14);
  {
    SCOPED_TRACE("the first game ever");
    RawLogs logs;
    logs.answer("2025-03-14T10:00:00", "1000", "2025-03-14T10:00:10");
    logs.answer("2025-03-14T10:00:00", "3000", "2025-03-14T10:00:20");
    const Progress progress = build_progress(logs.read(today), today, kKinds);
    ASSERT_EQ(progress.games.size(), 1u);
    // With no session row to take it from, the count comes from the answers themselves.
    EXPECT_EQ(progress.games[0].answered, 2);
    EXPECT_FALSE(progress.games[0].completed);
    EXPECT_EQ(progress.games[0].median_response_ms, 2000);
    EXPECT_TRUE(progress.days.back().played());
  }
  {
    SCOPED_TRACE("after finished games, and before one that finished later");
    // The game at 10:00 gets no session row, while the games before and after it do. Reading back
    // from the end meets the finished 11:00 game first and must still pick up the other.
    RawLogs logs;
    logs.answer("2025-03-13T09:00:00", "1000", "2025-03-13T09:00:10");
    logs.session("2025-03-13T09:00:00", "1", "0", "1");
    logs.answer("2025-03-14T10:00:00", "2000", "2025-03-14T10:00:10", "unit");
    logs.answer("2025-03-14T10:00:00", "2000", "2025-03-14T10:00:20", "unit");
    logs.answer("2025-03-14T10:00:00", "2000", "2025-03-14T10:00:30", "unit");
    logs.answer("2025-03-14T11:00:00", "4000", "2025-03-14T11:00:10");
    logs.session("2025-03-14T11:00:00", "0", "1", "0");
    const ProgressHistory history = logs.read(today);
    EXPECT_EQ(history.answers.size(), 5u);
    const Progress progress = build_progress(history, today, kKinds);
    // The game is put in its place by start time, so it is at index 1 and not at the end.
    ASSERT_EQ(progress.games.size(), 3u);
    EXPECT_EQ(progress.games[1].started_at, "2025-03-14T10:00:00");
    EXPECT_EQ(progress.games[1].answered, 3);
    // The score is made up from the answers as well: three of them, score 3.
    EXPECT_EQ(progress.games[1].score, 3);
    EXPECT_FALSE(progress.games[1].completed);
    EXPECT_EQ(progress.kinds[2].recent.asked, 3);  // "unit"
    // The unfinished game's 2000 ms answers have not leaked into the next game.
    EXPECT_EQ(progress.games[2].median_response_ms, 4000);
  }
}

// Games written by the real loggers over two months, with damaged rows among
// them: the history read from the ends of the files gives the same figures as
// everything that was written.
TEST(ProgressTest, ReadFromTheEndsOfTheLogsGivesTheFiguresOfTheWholeLogs) {
  TempFolder root("progress_test");
  // The loggers read these two clocks through the lambdas below, which hold references. The test
  // moves time by assigning to them, and they have to outlive the loggers.
  auto wall = local_time(2025, 1, 5, 9, 0, 0);
  auto steady = std::chrono::steady_clock::time_point{} + 1000h;
  // With no fallback folder a failed write cannot go elsewhere unnoticed, and any error a logger
  // reports fails the test.
  const LogOptions options{.log_dir = root.path(),
                           .fallback_dir = [] { return std::nullopt; },
                           .wall = [&] { return wall; },
                           .steady = [&] { return steady; },
                           .on_error = [](const std::string& line) { FAIL() << line; }};
  SessionLogger sessions("g", options);
  AnswerLogger answers("g", options, {});
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };

  // The reference copy: whatever goes through the loggers is noted here too, while the damaged
  // rows are not.
  ProgressHistory written;
  // Appends behind the logger's back. Each row passed in ends with CR LF, so the next row the
  // logger writes starts on a line of its own.
  const auto damage = [&](const fs::path& file, const std::string& row) {
    std::ofstream(file, std::ios::binary | std::ios::app) << row;
  };
  for (int n = 0; n < 60; ++n) {
    sessions.start();
    // Can be taken only after start(). It is the key that the answers and the session row have in
    // common.
    const std::string key = sessions.started_at_text();
    int right = 0;
    // From 0 to 13, so some games have no answer and must be left out of the figures on both
    // sides.
    const int asked = pick(14);
    for (int a = 1; a <= asked; ++a) {
      // The order counts: the question is shown, then the steady clock moves by 300 to 20299 ms,
      // and response_ms() is read after that. The wall clock moves by a fixed 5 seconds,
      // independent of the response time.
      answers.question_shown();
      steady += std::chrono::milliseconds(300 + pick(20000));
      wall += 5s;
      // Levels have five questions: answer 7 is level 1 + 6 / 5 = 2, question 1 + 6 % 5 = 2. The
      // kind index is one of five values modulo 4, so "cheaper" comes up twice as often as the
      // others.
      AnswerRecord record{.session_started_at = key,
                          .answer_number = a,
                          .level = 1 + (a - 1) / 5,
                          .question = 1 + (a - 1) % 5,
                          .kind = std::string(kKinds[static_cast<size_t>(pick(5)) % 4]),
                          .correct = pick(3) != 0,
                          .response_ms = answers.response_ms()};
      answers.record(record);
      right += record.correct ? 1 : 0;
      written.answers.push_back(
          {key, record.kind, record.correct, record.response_ms, record.level, record.question});
    }
    // The counters are set before finish() ends the game, and right and wrong add up to asked, the
    // number noted in the reference copy.
    sessions.increment(SessionCounter::kCorrectActions, right);
    sessions.increment(SessionCounter::kWrongActions, asked - right);
    sessions.set_metric(SessionCounter::kScore, right);
    const bool completed = pick(3) != 0;
    sessions.finish(completed ? SessionStatus::kCompleted : SessionStatus::kStopped);
    written.sessions.push_back(game(key, completed, right, asked));
    // Game 3 is far enough back to lie outside what is read; game 50 is among the last games and
    // must be counted.
    if (n == 3 || n == 50) damage(answers.log_path(), "not,an,answer\r\n");
    // The word in the last field stands where the score should be a number, so the row is damaged
    // although its field count is right.
    if (n == 52) damage(sessions.log_path(), "g,completed,2025-01-01T00:00:00,x,1,ko,0,1,0,0,0,many\r\n");
    // Games a day or two apart, then several a day: the calendar needs more games than the figures per game.
    wall += std::chrono::hours(n < 30 ? 12 + pick(36) : 2 + pick(14));
  }
  const year_month_day today = local_date(wall);

  const ProgressHistory read = read_progress_history(sessions.log_path(), answers.log_path(), today);
  // The last 30 games come several a day, so 25 games do not reach back to the first day of the
  // calendar and more sessions have to be read.
  EXPECT_GT(read.sessions.size(), 25u);                      // back to the first day of the calendar ...
  EXPECT_LT(read.sessions.size(), written.sessions.size());  // ... and no further
  EXPECT_EQ(read.damaged_rows, 2);                           // the damage at game 3 lies before what is read
  const Progress from_ends = build_progress(read, today, kKinds);
  const Progress from_all = build_progress(written, today, kKinds);
  // Figures are compared and not the histories, which differ in length by design.
  EXPECT_EQ(from_ends.games, from_all.games);
  EXPECT_EQ(from_ends.kinds, from_all.kinds);
  EXPECT_EQ(from_ends.days, from_all.days);
  EXPECT_EQ(from_ends.games.size(), 25u);
  EXPECT_GT(std::count_if(from_ends.days.begin(), from_ends.days.end(), [](auto& d) { return d.played(); }),
            5);

  // A missing answers log (logs made before it existed): scores and days, no times.
  fs::remove(answers.log_path());
  // The reader has to take the missing file as an empty log, not as a failure.
  const Progress without_answers =
      build_progress(read_progress_history(sessions.log_path(), answers.log_path(), today), today, kKinds);
  // Days are counted from the session rows, so losing the answers leaves them unchanged.
  EXPECT_EQ(without_answers.days, from_all.days);
  EXPECT_FALSE(without_answers.games.back().median_response_ms.has_value());
  EXPECT_EQ(without_answers.kinds[0].recent.asked, 0);
}

}  // namespace
}  // namespace boralmi
