// The worker's figures, from the rows of every device: the programme's weeks,
// each participant's attendance (days played a week against the target), their
// games, the share of right answers per question kind over the weeks, the
// typical time for one question, and the report's first two weeks against the
// last two. As in the game's past games: a game left before its first answer
// is no game played, the share is of the answers given, and the typical time
// of a group of games is the median of its games' median answer times.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "centre/store.h"

namespace boralmi::centre {

struct Tally {
  int correct = 0;
  int asked = 0;
  bool operator==(const Tally&) const = default;
};

// The programme's calendar: week 1 begins on `start`; today lies in week `weeks`.
struct ProgrammeWeeks {
  std::chrono::sys_days start;
  int weeks = 1;
};

std::optional<std::chrono::sys_days> parse_day(std::string_view yyyy_mm_dd);
std::string format_day(std::chrono::sys_days day);

// The weeks from `programme.start`, or without one from the first day any
// participant played (today when nobody has), through today.
ProgrammeWeeks programme_weeks(const Programme& programme, std::span<const SessionSummary> sessions,
                               std::chrono::sys_days today);

// 1 for the first week; 0 for a day before the programme.
int week_of(const ProgrammeWeeks& weeks, std::chrono::sys_days day);

struct Attendance {
  int64_t participant = 0;
  std::vector<int> days;    // days played in each week, weeks 1 to `weeks`
  int games = 0;            // games played in all
  std::string last_played;  // started_at of the newest game played; empty: none
};

// For each of `participants`, from every session row (any order).
std::vector<Attendance> attendance(std::span<const Participant> participants,
                                   std::span<const SessionSummary> sessions, const ProgrammeWeeks& weeks);

struct GameFigures {
  std::string started_at;
  int week = 0;
  bool completed = false;
  int score = 0;
  int answered = 0;
  std::optional<long long> median_ms;
};

struct KindTally {
  std::string kind;
  Tally tally;
};

struct PeriodFigures {
  int games = 0;
  int days = 0;
  Tally answers;
  std::vector<KindTally> kinds;  // one per question kind, in the game's order
  std::optional<long long> typical_ms;
};

struct WeekFigures {
  int week = 0;
  std::string first_day;
  PeriodFigures figures;
};

struct ParticipantFigures {
  std::vector<GameFigures> games;  // played games, oldest first
  std::vector<WeekFigures> weeks;  // weeks 1 to `weeks`
  PeriodFigures whole;
  // The report: the programme's first two weeks, and the two weeks that end
  // with the participant's last week of play (the first two when that is week 2 or earlier).
  PeriodFigures first_two;
  PeriodFigures last_two;
  int last_two_from = 1;  // the first of the last two weeks
};

// `sessions` and `answers` of one participant, oldest first. Answers of a game
// without its session row (the device ended before writing it) make a
// stopped game of their own.
ParticipantFigures participant_figures(std::span<const SessionSummary> sessions,
                                       std::span<const AnswerSummary> answers, const ProgrammeWeeks& weeks,
                                       std::span<const std::string_view> kinds);

std::optional<long long> median(std::vector<long long> values);

}  // namespace boralmi::centre
