/*
 * Turns session and answer summaries into attendance and progress figures by programme week.
 * programme_weeks() fixes the first day and the number of weeks, and the other functions place
 * each game through week_of(), where weeks count from 1 and 0 means before the start.
 * participant_figures() merges sessions and answers into games by their start time, then sums them
 * up with period() for each week, the whole, and the first and last two weeks. Rows whose start
 * time is not valid are left out throughout.
 */
#include "centre/figures.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "centre/rows.h"

namespace boralmi::centre {
namespace {

using std::chrono::days;
using std::chrono::sys_days;

std::optional<sys_days> day_of(std::string_view log_time) {
  if (!valid_log_time(log_time)) return std::nullopt;
  return parse_day(log_time.substr(0, 10));
}

// One game as the figures take it, with its answers' times.
struct Game {
  std::string started_at;
  sys_days day;
  bool completed = false;
  int score = 0;
  int answered = 0;
  std::vector<long long> times;
  std::map<std::string, Tally> kinds;
};

// The typical time is the median of the games' medians, so a long game weighs no more than a short
// one: medians of 2000, 3000 and 9000 ms give 3000.
PeriodFigures period(std::span<const Game* const> games, std::span<const std::string_view> kinds) {
  PeriodFigures out;
  std::set<sys_days> played_days;
  std::vector<long long> medians;
  // Entered before any game is read, so a kind without answers still appears, in the caller's
  // order. Kinds outside the list get no entry.
  for (std::string_view kind : kinds) out.kinds.push_back({std::string(kind), {}});
  for (const Game* game : games) {
    ++out.games;
    played_days.insert(game->day);
    out.answers.asked += game->answered;
    out.answers.correct += game->score;
    if (const auto m = median(game->times)) medians.push_back(*m);
    for (KindTally& k : out.kinds) {
      const auto found = game->kinds.find(k.kind);
      if (found == game->kinds.end()) continue;
      k.tally.correct += found->second.correct;
      k.tally.asked += found->second.asked;
    }
  }
  out.days = static_cast<int>(played_days.size());
  out.typical_ms = median(std::move(medians));
  return out;
}

}  // namespace

std::optional<sys_days> parse_day(std::string_view t) {
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
  int y = 0;
  unsigned m = 0, d = 0;
  for (size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
    if (t[i] < '0' || t[i] > '9') return std::nullopt;
  }
  y = (t[0] - '0') * 1000 + (t[1] - '0') * 100 + (t[2] - '0') * 10 + (t[3] - '0');
  m = static_cast<unsigned>((t[5] - '0') * 10 + (t[6] - '0'));
  d = static_cast<unsigned>((t[8] - '0') * 10 + (t[9] - '0'));
  const std::chrono::year_month_day ymd{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
  // Digits alone are not enough: 2023-02-30 gets this far and is turned down here.
  if (!ymd.ok()) return std::nullopt;
  return sys_days{ymd};
}

std::string format_day(sys_days day) {
  const std::chrono::year_month_day ymd{day};
  char out[16];
  std::snprintf(out, sizeof out, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  return out;
}

ProgrammeWeeks programme_weeks(const Programme& programme, std::span<const SessionSummary> sessions,
                               sys_days today) {
  std::optional<sys_days> start = parse_day(programme.start);
  // Without a readable start date, the programme starts on the earliest day with an answered game,
  // or today if there is none.
  if (!start) {
    for (const SessionSummary& s : sessions) {
      if (s.answered <= 0) continue;
      const auto day = day_of(s.started_at);
      if (day && (!start || *day < *start)) start = day;
    }
  }
  ProgrammeWeeks weeks{start.value_or(today), 1};
  // A start after today gives week 0, raised to 1 here because the callers size their week lists
  // by this count.
  weeks.weeks = std::max(1, week_of(weeks, today));
  return weeks;
}

int week_of(const ProgrammeWeeks& weeks, sys_days day) {
  // Needed because integer division rounds towards zero: three days before the start would
  // otherwise give -3 / 7 + 1 = 1. Days 0 to 6 are week 1, day 7 is week 2.
  if (day < weeks.start) return 0;
  return static_cast<int>((day - weeks.start).count() / 7) + 1;
}

std::vector<Attendance> attendance(std::span<const Participant> participants,
                                   std::span<const SessionSummary> sessions, const ProgrammeWeeks& weeks) {
  std::map<int64_t, size_t> index;
  std::vector<Attendance> out;
  std::vector<std::set<sys_days>> played(participants.size());
  for (const Participant& p : participants) {
    index.emplace(p.id, out.size());
    out.push_back({p.id, std::vector<int>(static_cast<size_t>(weeks.weeks), 0), 0, ""});
  }
  for (const SessionSummary& s : sessions) {
    const auto found = index.find(s.participant);
    const auto day = day_of(s.started_at);
    if (found == index.end() || !day || s.answered <= 0) continue;
    Attendance& a = out[found->second];
    ++a.games;
    if (s.started_at > a.last_played) a.last_played = s.started_at;
    const int week = week_of(weeks, *day);
    // The set lets a day count once however many games it holds. Games outside the weeks still
    // count in games and last_played.
    if (week >= 1 && week <= weeks.weeks && played[found->second].insert(*day).second) {
      ++a.days[static_cast<size_t>(week - 1)];
    }
  }
  return out;
}

ParticipantFigures participant_figures(std::span<const SessionSummary> sessions,
                                       std::span<const AnswerSummary> answers, const ProgrammeWeeks& weeks,
                                       std::span<const std::string_view> kinds) {
  std::map<std::string, Game> games;  // by started_at: the answers' key
  for (const SessionSummary& s : sessions) {
    const auto day = day_of(s.started_at);
    if (!day) continue;
    Game& g = games[s.started_at];
    g.started_at = s.started_at;
    g.day = *day;
    g.completed = s.completed;
    g.score = s.score;
    g.answered = s.answered;
  }
  std::set<std::string> with_row;
  // Taken before the answers are read, since games[] below adds entries. Checking games itself
  // would count only the first answer of a game without a session row.
  for (const auto& [key, game] : games) with_row.insert(key);
  for (const AnswerSummary& a : answers) {
    const auto day = day_of(a.session_started_at);
    if (!day) continue;
    Game& g = games[a.session_started_at];
    if (!with_row.contains(a.session_started_at)) {
      // No session row: a stopped game of its answers.
      g.started_at = a.session_started_at;
      g.day = *day;
      ++g.answered;
      if (a.correct) ++g.score;
    }
    // Where a session row exists, its score and answered stand, and the answers add only times and
    // kinds.
    g.times.push_back(a.response_ms);
    Tally& t = g.kinds[a.kind];
    ++t.asked;
    if (a.correct) ++t.correct;
  }

  ParticipantFigures out;
  // One list more than there are weeks, so that a week's number is its index; list 0 stays empty.
  std::vector<std::vector<const Game*>> by_week(static_cast<size_t>(weeks.weeks) + 1);
  std::vector<const Game*> all;
  int last_week = 0;
  for (const auto& [key, g] : games) {
    if (g.answered <= 0) continue;
    const int week = week_of(weeks, g.day);
    out.games.push_back({g.started_at, week, g.completed, g.score, g.answered, median(g.times)});
    // The pointers stay valid because games is not changed after this loop begins.
    all.push_back(&g);
    // A game outside the programme's weeks is still listed and counts in the whole, but in no
    // week.
    if (week >= 1 && week <= weeks.weeks) {
      by_week[static_cast<size_t>(week)].push_back(&g);
      last_week = std::max(last_week, week);
    }
  }
  for (int w = 1; w <= weeks.weeks; ++w) {
    out.weeks.push_back(
        {w, format_day(weeks.start + days{7 * (w - 1)}), period(by_week[static_cast<size_t>(w)], kinds)});
  }
  out.whole = period(all, kinds);
  const auto span_of = [&](int from) {
    std::vector<const Game*> list;
    for (int w = from; w <= from + 1 && w <= weeks.weeks; ++w) {
      const auto& week = by_week[static_cast<size_t>(w)];
      list.insert(list.end(), week.begin(), week.end());
    }
    return list;
  };
  out.first_two = period(span_of(1), kinds);
  // Counted back from the last week played, not from today: last played in week 5 gives weeks 4
  // and 5. With play in weeks 1 and 2 only, both spans cover the same games.
  out.last_two_from = std::max(1, last_week - 1);
  out.last_two = period(span_of(out.last_two_from), kinds);
  return out;
}

// Takes its own copy because nth_element reorders the values.
std::optional<long long> median(std::vector<long long> values) {
  if (values.empty()) return std::nullopt;
  const size_t middle = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
  if (values.size() % 2 != 0) return values[middle];
  // nth_element leaves nothing larger before the middle, so the largest there is the other middle
  // value. For 4, 1, 3, 2 these are 2 and 3, and the whole-number mean is 2.
  const long long below =
      *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle));
  return (below + values[middle]) / 2;
}

}  // namespace boralmi::centre
