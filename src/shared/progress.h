// The progress figures that the progress screen and the page show, from the
// two logs: scores of the last games, accuracy per question kind, the typical
// answer time per game, and the days played in the last four weeks. Reading
// takes only the newest rows of each log; the figures are pure functions of them.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace boralmi {

inline constexpr int PROGRESS_SCORE_GAMES = 20;    // games shown as score bars
inline constexpr int PROGRESS_RECENT_GAMES = 5;    // the recent group ...
inline constexpr int PROGRESS_EARLIER_GAMES = 20;  // ... against the games just before it
inline constexpr int PROGRESS_CALENDAR_WEEKS = 4;  // calendar weeks, Sunday to Saturday, the last this week

// A local date and time as the logs write it, YYYY-MM-DDTHH:MM:SS; nothing for any other text.
std::optional<std::chrono::year_month_day> log_date(std::string_view log_time);

// The calendar's first day: the Sunday PROGRESS_CALENDAR_WEEKS - 1 weeks before
// the Sunday that begins the week of `today`.
std::chrono::year_month_day calendar_first_day(std::chrono::year_month_day today);

// The local calendar date at `time`.
std::chrono::year_month_day local_date(std::chrono::system_clock::time_point time);

// One row of the session log, as the figures use it.
struct SessionEntry {
  std::string started_at;  // as written: the answers log's join key
  std::chrono::year_month_day date;
  bool completed = false;  // else stopped
  int score = 0;
  int answered = 0;  // right and wrong answers
  // A game left before its first answer stays in the log, but is no game
  // played: no bar, no played day.
  bool played() const { return answered > 0; }
  bool operator==(const SessionEntry&) const = default;
};

// One row of the answers log, as the figures use it.
struct AnswerEntry {
  std::string session_started_at;
  std::string kind;
  bool correct = false;
  long long response_ms = 0;
  int level = 0;     // 1-based, the level it was asked in; 0 where the row's is out of form
  int question = 0;  // 1-based, within its level
  bool operator==(const AnswerEntry&) const = default;
};

// The newest rows of both logs: enough sessions for every figure, and the
// answers of the sessions that the figures per game cover.
struct ProgressHistory {
  std::vector<SessionEntry> sessions{};  // file order, oldest first
  std::vector<AnswerEntry> answers{};    // file order, oldest first
  // Rows passed over: not CSV of the log's columns, values out of form, or
  // values no game can produce (counts outside 0 to 100, an answer time over a day).
  int damaged_rows = 0;
};

// The two logs of one folder.
struct LogFiles {
  std::filesystem::path sessions;
  std::filesystem::path answers;
};

// Reads from the end of each file: played games back to the first day of the
// calendar (and at least the games the figures per game cover), answers back to
// the first answer of a game older than those. Answers of a game without a
// session row (the program ended before writing it) make a stopped game of
// their own. A missing file has no rows. The logs of several folders (the log
// folder, and the per-user folder that took the rows it refused) read as one:
// their games merged by their start, each folder's in its own order, and a
// game's answers found in any of them.
ProgressHistory read_progress_history(std::span<const LogFiles> folders, std::chrono::year_month_day today);
ProgressHistory read_progress_history(const std::filesystem::path& sessions_csv,
                                      const std::filesystem::path& answers_csv,
                                      std::chrono::year_month_day today);

// Right answers of the answers asked; `asked` 0 means no data.
struct Tally {
  int correct = 0;
  int asked = 0;
  // Whole percent, rounded half up; nothing without data.
  std::optional<int> percent() const;
  bool operator==(const Tally&) const = default;
};

struct KindAccuracy {
  std::string kind;
  Tally recent;   // the last PROGRESS_RECENT_GAMES games
  Tally earlier;  // the PROGRESS_EARLIER_GAMES games before them
  bool operator==(const KindAccuracy&) const = default;
};

struct GameFigures {
  std::string started_at;
  std::chrono::year_month_day date;  // the day it started
  bool completed = false;            // else stopped
  bool recent = false;               // one of the last PROGRESS_RECENT_GAMES games
  int score = 0;
  int answered = 0;
  std::optional<long long> median_response_ms;  // nothing when the answers log has none of its answers
  // The highest level it answered in (1-based); 0 when the answers log has none of its answers.
  int highest_level = 0;
  bool operator==(const GameFigures&) const = default;
};

struct CalendarDay {
  std::chrono::year_month_day date;
  int games = 0;  // games started that day
  bool played() const { return games > 0; }
  bool operator==(const CalendarDay&) const = default;
};

struct Progress {
  // The last PROGRESS_RECENT_GAMES + PROGRESS_EARLIER_GAMES finished games, oldest first.
  std::vector<GameFigures> games;
  std::vector<KindAccuracy> kinds;  // in the order asked for
  // The calendar's days, from calendar_first_day (a Sunday) to today.
  std::vector<CalendarDay> days;
  int damaged_rows = 0;

  // The games shown as score bars: the last PROGRESS_SCORE_GAMES, oldest first.
  std::span<const GameFigures> score_games() const;
  // The typical answer time of a game in the recent group (or the earlier one):
  // the median of its games' median answer times; nothing without data.
  std::optional<long long> typical_response_ms(bool recent) const;
  bool has_games() const { return !games.empty(); }
};

// The rounds (a level's questions, in a row) of the last `games` games of
// `history`, oldest first; a round ends where its game, its level or the
// count of its questions starts again.
std::vector<std::pair<int, Tally>> last_rounds(const ProgressHistory& history, size_t games);

// The figures of `history` on `today`, with accuracy for each of `kinds`
// (answers of other kinds count in no figure).
Progress build_progress(const ProgressHistory& history, std::chrono::year_month_day today,
                        std::span<const std::string_view> kinds);

}  // namespace boralmi
