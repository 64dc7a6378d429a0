#include "shared/progress.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

#include "shared/answer_logger.h"
#include "shared/log_tail.h"
#include "shared/shared_session_logger.h"

namespace boralmi {
namespace {

using std::chrono::sys_days;
using std::chrono::year_month_day;

constexpr size_t kFigureGames = PROGRESS_RECENT_GAMES + PROGRESS_EARLIER_GAMES;
// Bounds on the rows read, should the clock have jumped and the dates stop telling when to stop.
constexpr size_t kMaxSessionRows = 5'000;
constexpr size_t kMaxAnswerRows = 4 * 100 * kFigureGames;
// The most answers one game can hold: 20 levels of 5 questions.
constexpr int kMaxGameAnswers = 100;
// The longest answer time taken as real: a day. A longer one is a damaged value.
constexpr long long kMaxResponseMs = 24LL * 60 * 60 * 1000;

template <size_t N>
constexpr size_t column(const std::array<std::string_view, N>& columns, std::string_view name) {
  return static_cast<size_t>(std::find(columns.begin(), columns.end(), name) - columns.begin());
}

template <typename Number>
std::optional<Number> whole_number(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<SessionEntry> session_entry(const CsvRecord& row) {
  static constexpr auto kStatus = column(SESSION_LOG_COLUMNS, "status");
  static constexpr auto kStartedAt = column(SESSION_LOG_COLUMNS, "started_at");
  static constexpr auto kCorrect = column(SESSION_LOG_COLUMNS, "correct_actions");
  static constexpr auto kWrong = column(SESSION_LOG_COLUMNS, "wrong_actions");
  static constexpr auto kScore = column(SESSION_LOG_COLUMNS, "score");
  const auto date = log_date(row[kStartedAt]);
  const auto correct = whole_number<int>(row[kCorrect]);
  const auto wrong = whole_number<int>(row[kWrong]);
  const auto score = whole_number<int>(row[kScore]);
  const std::optional<SessionStatus> status = session_status(row[kStatus]);
  if (!date || !correct || !wrong || !score || !status) return std::nullopt;
  // Counts a game cannot produce make the row a damaged one, never a figure.
  const auto in_game = [](int count) { return count >= 0 && count <= kMaxGameAnswers; };
  if (!in_game(*correct) || !in_game(*wrong) || !in_game(*score) || !in_game(*correct + *wrong)) {
    return std::nullopt;
  }
  return SessionEntry{row[kStartedAt], *date, *status == SessionStatus::kCompleted, *score,
                      *correct + *wrong};
}

std::optional<AnswerEntry> answer_entry(CsvRecord& row) {
  static constexpr auto kStartedAt = column(ANSWER_LOG_COLUMNS, "session_started_at");
  static constexpr auto kKind = column(ANSWER_LOG_COLUMNS, "kind");
  static constexpr auto kCorrect = column(ANSWER_LOG_COLUMNS, "correct");
  static constexpr auto kResponse = column(ANSWER_LOG_COLUMNS, "response_ms");
  static constexpr auto kAnsweredAt = column(ANSWER_LOG_COLUMNS, "answered_at");
  static constexpr auto kLevel = column(ANSWER_LOG_COLUMNS, "level");
  static constexpr auto kQuestion = column(ANSWER_LOG_COLUMNS, "question");
  const auto response = whole_number<long long>(row[kResponse]);
  const std::string& correct = row[kCorrect];
  if (!log_date(row[kStartedAt]) || !log_date(row[kAnsweredAt]) || !response || *response < 0 ||
      *response > kMaxResponseMs || (correct != "1" && correct != "0")) {
    return std::nullopt;
  }
  // A level or question out of form tells no level; the answer still counts.
  const auto in_range = [](std::optional<int> n, int most) { return n && *n >= 1 && *n <= most ? *n : 0; };
  const int level = in_range(whole_number<int>(row[kLevel]), kMaxGameAnswers);
  const int question = in_range(whole_number<int>(row[kQuestion]), kMaxGameAnswers);
  return AnswerEntry{
      std::move(row[kStartedAt]), std::move(row[kKind]), correct == "1", *response, level, question};
}

std::optional<long long> median(std::vector<long long> values) {
  if (values.empty()) return std::nullopt;
  const size_t middle = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
  if (values.size() % 2 != 0) return values[middle];
  const long long below =
      *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle));
  return (below + values[middle]) / 2;
}

}  // namespace

std::optional<year_month_day> log_date(std::string_view text) {
  // YYYY-MM-DDTHH:MM:SS
  constexpr std::string_view kForm = "0000-00-00T00:00:00";
  if (text.size() != kForm.size()) return std::nullopt;
  for (size_t i = 0; i < kForm.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kForm[i] == '0' ? !digit : text[i] != kForm[i]) return std::nullopt;
  }
  const auto number = [&](size_t at, size_t length) { return *whole_number<int>(text.substr(at, length)); };
  const year_month_day date{std::chrono::year(number(0, 4)),
                            std::chrono::month(static_cast<unsigned>(number(5, 2))),
                            std::chrono::day(static_cast<unsigned>(number(8, 2)))};
  if (!date.ok() || number(11, 2) > 23 || number(14, 2) > 59 || number(17, 2) > 60) return std::nullopt;
  return date;
}

year_month_day calendar_first_day(year_month_day today) {
  const sys_days day(today);
  const std::chrono::weekday weekday(day);
  return year_month_day(day - std::chrono::days(weekday.c_encoding()) -
                        std::chrono::weeks(PROGRESS_CALENDAR_WEEKS - 1));
}

year_month_day local_date(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  localtime_r(&seconds, &local);
  return year_month_day{std::chrono::year(local.tm_year + 1900),
                        std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
                        std::chrono::day(static_cast<unsigned>(local.tm_mday))};
}

ProgressHistory read_progress_history(const std::filesystem::path& sessions_csv,
                                      const std::filesystem::path& answers_csv, year_month_day today) {
  const LogFiles folder{sessions_csv, answers_csv};
  return read_progress_history(std::span<const LogFiles>(&folder, 1), today);
}

ProgressHistory read_progress_history(std::span<const LogFiles> folders, year_month_day today) {
  ProgressHistory history;
  const sys_days first_day = sys_days(calendar_first_day(today));

  // Every game read, of every folder: those older than the games the figures
  // per game cover tell, when one of their answers is met, that the answers of
  // the covered games lie behind.
  std::unordered_set<std::string> read_games;
  for (const LogFiles& folder : folders) {
    std::vector<SessionEntry> own;
    LogTailReader session_rows(folder.sessions, SESSION_LOG_COLUMNS);
    for (size_t read = 0; read < kMaxSessionRows; ++read) {
      std::optional<CsvRecord> row = session_rows.previous();
      if (!row) break;
      std::optional<SessionEntry> entry = session_entry(*row);
      if (!entry) {
        ++history.damaged_rows;
        continue;
      }
      if (!entry->played()) continue;  // kept in the log, but no game to show
      read_games.insert(entry->started_at);
      if (own.size() >= kFigureGames && sys_days(entry->date) < first_day) break;
      own.push_back(std::move(*entry));
    }
    history.damaged_rows += session_rows.damaged();
    std::reverse(own.begin(), own.end());
    std::vector<SessionEntry> merged;
    std::merge(std::make_move_iterator(history.sessions.begin()),
               std::make_move_iterator(history.sessions.end()), std::make_move_iterator(own.begin()),
               std::make_move_iterator(own.end()), std::back_inserter(merged),
               [](const SessionEntry& a, const SessionEntry& b) { return a.started_at < b.started_at; });
    history.sessions = std::move(merged);
  }

  // Answers are found by their game's key, never by their times: a clock set
  // back during a game gives its answers earlier times than its start.
  const size_t first_game = history.sessions.size() - std::min(history.sessions.size(), kFigureGames);
  std::unordered_set<std::string> wanted;
  for (size_t i = first_game; i < history.sessions.size(); ++i) wanted.insert(history.sessions[i].started_at);
  // Answers of games that have no row in the session log: the program ended
  // before it could write one (a crash, a killed browser tab), or another copy
  // of the game still plays it. Such a game shows as stopped.
  std::unordered_map<std::string, SessionEntry> unfinished;
  for (const LogFiles& folder : folders) {
    std::vector<AnswerEntry> own;
    LogTailReader answer_rows(folder.answers, ANSWER_LOG_COLUMNS);
    for (size_t read = 0; read < kMaxAnswerRows; ++read) {
      std::optional<CsvRecord> row = answer_rows.previous();
      if (!row) break;
      std::optional<AnswerEntry> entry = answer_entry(*row);
      if (!entry) {
        ++history.damaged_rows;
        continue;
      }
      if (!wanted.contains(entry->session_started_at)) {
        if (read_games.contains(entry->session_started_at)) break;  // a game older than those covered
        SessionEntry& game = unfinished[entry->session_started_at];
        if (game.answered == 0) {
          game.started_at = entry->session_started_at;
          game.date = *log_date(game.started_at);  // answer_entry checked the form
        }
        if (game.answered == kMaxGameAnswers) continue;  // more than a game holds: not one game
        ++game.answered;
        game.score += entry->correct ? 1 : 0;
      }
      own.push_back(std::move(*entry));
    }
    history.damaged_rows += answer_rows.damaged();
    history.answers.insert(history.answers.end(), std::make_move_iterator(own.rbegin()),
                           std::make_move_iterator(own.rend()));
  }

  // Each unfinished game stands among the others by its start.
  for (auto& entry : unfinished) {
    const std::string& start = entry.first;
    const auto later = std::find_if(history.sessions.begin(), history.sessions.end(),
                                    [&](const SessionEntry& other) { return other.started_at > start; });
    history.sessions.insert(later, std::move(entry.second));
  }
  return history;
}

std::optional<int> Tally::percent() const {
  if (asked <= 0) return std::nullopt;
  return (correct * 200 + asked) / (2 * asked);
}

std::span<const GameFigures> Progress::score_games() const {
  const size_t shown = std::min(games.size(), static_cast<size_t>(PROGRESS_SCORE_GAMES));
  return std::span<const GameFigures>(games).last(shown);
}

std::optional<long long> Progress::typical_response_ms(bool recent) const {
  std::vector<long long> medians;
  for (const GameFigures& game : games) {
    if (game.recent == recent && game.median_response_ms) medians.push_back(*game.median_response_ms);
  }
  return median(std::move(medians));
}

std::vector<std::pair<int, Tally>> last_rounds(const ProgressHistory& history, size_t games) {
  std::unordered_set<std::string_view> wanted;
  for (auto it = history.sessions.rbegin(); it != history.sessions.rend() && wanted.size() < games; ++it) {
    if (it->played()) wanted.insert(it->started_at);
  }
  std::vector<std::pair<int, Tally>> rounds;
  const AnswerEntry* last = nullptr;
  for (const AnswerEntry& answer : history.answers) {
    if (!wanted.contains(answer.session_started_at) || answer.level == 0) continue;
    const bool same_round = last != nullptr && last->session_started_at == answer.session_started_at &&
                            last->level == answer.level && answer.question > last->question;
    if (!same_round) rounds.push_back({answer.level, {}});
    ++rounds.back().second.asked;
    rounds.back().second.correct += answer.correct ? 1 : 0;
    last = &answer;
  }
  return rounds;
}

Progress build_progress(const ProgressHistory& history, year_month_day today,
                        std::span<const std::string_view> kinds) {
  Progress progress;
  progress.damaged_rows = history.damaged_rows;

  std::vector<const SessionEntry*> played;
  for (const SessionEntry& session : history.sessions) {
    if (session.played()) played.push_back(&session);
  }
  const size_t count = std::min(played.size(), kFigureGames);
  std::unordered_map<std::string_view, size_t> game_of;  // started_at -> index in games
  for (auto it = played.end() - static_cast<std::ptrdiff_t>(count); it != played.end(); ++it) {
    const SessionEntry& game = **it;
    const size_t index = progress.games.size();
    const bool recent = index + PROGRESS_RECENT_GAMES >= count;
    progress.games.push_back(
        {game.started_at, game.date, game.completed, recent, game.score, game.answered, {}});
    game_of[game.started_at] = index;
  }

  for (std::string_view kind : kinds) progress.kinds.push_back({std::string(kind), {}, {}});
  std::vector<std::vector<long long>> times(progress.games.size());
  for (const AnswerEntry& answer : history.answers) {
    const auto game = game_of.find(answer.session_started_at);
    if (game == game_of.end()) continue;
    times[game->second].push_back(answer.response_ms);
    int& highest = progress.games[game->second].highest_level;
    highest = std::max(highest, answer.level);
    const auto kind = std::find(kinds.begin(), kinds.end(), answer.kind);
    if (kind == kinds.end()) continue;
    KindAccuracy& accuracy = progress.kinds[static_cast<size_t>(kind - kinds.begin())];
    Tally& tally = progress.games[game->second].recent ? accuracy.recent : accuracy.earlier;
    ++tally.asked;
    tally.correct += answer.correct ? 1 : 0;
  }
  for (size_t i = 0; i < progress.games.size(); ++i) {
    progress.games[i].median_response_ms = median(std::move(times[i]));
  }

  const sys_days first_day = sys_days(calendar_first_day(today));
  for (sys_days day = first_day; day <= sys_days(today); day += std::chrono::days(1)) {
    progress.days.push_back({year_month_day(day), 0});
  }
  for (const SessionEntry* session : played) {
    const auto day = (sys_days(session->date) - first_day).count();
    if (day >= 0 && static_cast<size_t>(day) < progress.days.size())
      ++progress.days[static_cast<size_t>(day)].games;
  }
  return progress;
}

}  // namespace boralmi
