// The worker's figures: the programme's weeks, attendance against the weekly
// target, each participant's games, shares per kind and typical times.
#include "centre/figures.h"

#include <gtest/gtest.h>

#include "content/constants.h"

namespace boralmi::centre {
namespace {

using std::chrono::sys_days;

// Feeds hand-made sessions and answers to the figures functions and compares the results with
// numbers worked out by hand. The last two numbers of a SessionSummary are right answers and all
// answers, so 0, 0 is a game left before its first answer, which none of the figures count. Weeks
// are numbered from 1 at the programme's start. This helper dereferences what parse_day returns,
// so its text must be a real day.
sys_days day(const char* text) { return *parse_day(text); }

TEST(Figures, WeeksCountFromTheProgrammesStartOrTheFirstGamePlayed) {
  const std::vector<SessionSummary> sessions = {
      {1, "2025-03-01T10:00:00", false, 0, 0},  // left before the first answer: no game played
      {1, "2025-03-05T10:00:00", true, 80, 100},
      {2, "2025-03-04T09:00:00", false, 3, 5},
  };
  // With no start set, the earliest answered game gives it, whatever the order of the list. 18
  // March is 14 days after 4 March, and 14 / 7 + 1 is week 3.
  const ProgrammeWeeks from_play = programme_weeks({"", 2}, sessions, day("2025-03-18"));
  EXPECT_EQ(format_day(from_play.start), "2025-03-04");
  EXPECT_EQ(from_play.weeks, 3);
  // A set start wins over the games. 9 March is 6 days after it, still week 1; 10 March is 7 days
  // after it and opens week 2.
  const ProgrammeWeeks set = programme_weeks({"2025-03-03", 2}, sessions, day("2025-03-09"));
  EXPECT_EQ(set.weeks, 1);
  EXPECT_EQ(week_of(set, day("2025-03-02")), 0);
  EXPECT_EQ(week_of(set, day("2025-03-03")), 1);
  EXPECT_EQ(week_of(set, day("2025-03-10")), 2);
  EXPECT_EQ(programme_weeks({"", 2}, {}, day("2025-03-18")).weeks, 1) << "nobody has played";
  EXPECT_EQ(parse_day("2025-02-29"), std::nullopt);
}

TEST(Figures, AttendanceCountsDaysPlayedInEachWeek) {
  const std::vector<Participant> people = {
      {1, "김영희", "P001", 0}, {2, "이철수", "", 0}, {3, "박민수", "", 0}};
  const std::vector<SessionSummary> sessions = {
      {1, "2025-03-03T10:00:00", true, 90, 100},
      {1, "2025-03-03T14:00:00", false, 4, 6},  // one day, two games
      {1, "2025-03-06T10:00:00", true, 88, 100},
      {1, "2025-03-12T10:00:00", true, 91, 100},
      {1, "2025-03-13T10:00:00", false, 0, 0},    // no answer
      {2, "2025-03-01T10:00:00", true, 50, 100},  // before the programme: a game, no week
      {9, "2025-03-04T10:00:00", true, 50, 100},  // nobody's
  };
  const ProgrammeWeeks weeks{day("2025-03-03"), 3};
  const auto attended = attendance(people, sessions, weeks);
  // One entry per participant, in the order of people; the session of number 9 adds none.
  ASSERT_EQ(attended.size(), 3u);
  // Week 1 has 3 March, once for its two games, and 6 March; week 2 has only the 12th.
  EXPECT_EQ(attended[0].days, (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(attended[0].games, 4);
  EXPECT_EQ(attended[0].last_played, "2025-03-12T10:00:00");
  EXPECT_EQ(attended[1].days, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(attended[1].games, 1);
  EXPECT_EQ(attended[2].games, 0);
  EXPECT_EQ(attended[2].last_played, "");
}

TEST(Figures, AParticipantsFiguresFollowTheGamesOwnRules) {
  const std::vector<SessionSummary> sessions = {
      {1, "2025-03-03T10:00:00", true, 3, 4},   // week 1
      {1, "2025-03-05T10:00:00", false, 1, 2},  // week 1
      {1, "2025-03-10T10:00:00", false, 0, 0},  // week 2: left before the first answer
      {1, "2025-03-24T10:00:00", true, 2, 2},   // week 4
  };
  const std::vector<AnswerSummary> answers = {
      {"2025-03-03T10:00:00", "cheaper", true, 1000},
      {"2025-03-03T10:00:00", "cheaper", true, 3000},
      {"2025-03-03T10:00:00", "gap", false, 2000},
      {"2025-03-03T10:00:00", "gap", true, 9000},
      {"2025-03-05T10:00:00", "unit", true, 4000},
      {"2025-03-05T10:00:00", "unit", false, 6000},
      {"2025-03-24T10:00:00", "gap", true, 500},
      {"2025-03-24T10:00:00", "gap", true, 700},
      // a game whose session row never came (the device ended first): week 3, stopped
      {"2025-03-18T10:00:00", "bundle", false, 8000},
  };
  const ProgrammeWeeks weeks{day("2025-03-03"), 4};
  const auto f = participant_figures(sessions, answers, weeks, TRIAL_KIND_NAMES);

  // The answers of 18 March come last in the list and have no session, yet their game is sorted in
  // by its start time. The unanswered game of 10 March is gone.
  ASSERT_EQ(f.games.size(), 4u);
  EXPECT_EQ(f.games[0].median_ms, 2500);  // 1000, 2000, 3000, 9000
  EXPECT_EQ(f.games[2].started_at, "2025-03-18T10:00:00");
  EXPECT_FALSE(f.games[2].completed);
  EXPECT_EQ(f.games[2].answered, 1);
  EXPECT_EQ(f.games[2].week, 3);

  ASSERT_EQ(f.weeks.size(), 4u);
  EXPECT_EQ(f.weeks[0].first_day, "2025-03-03");
  EXPECT_EQ(f.weeks[0].figures.games, 2);
  EXPECT_EQ(f.weeks[0].figures.days, 2);
  EXPECT_EQ(f.weeks[0].figures.answers, (Tally{4, 6}));
  EXPECT_EQ(f.weeks[0].figures.kinds[0].tally, (Tally{2, 2}));  // cheaper
  EXPECT_EQ(f.weeks[0].figures.kinds[1].tally, (Tally{1, 2}));  // gap
  // Pooling the week's six answers would give 3500 instead, so the value tells the two ways apart.
  EXPECT_EQ(f.weeks[0].figures.typical_ms, 3750) << "the median of the games' medians 2500 and 5000";
  EXPECT_EQ(f.weeks[1].figures.games, 0);
  EXPECT_EQ(f.weeks[1].figures.typical_ms, std::nullopt);

  EXPECT_EQ(f.whole.games, 4);
  EXPECT_EQ(f.first_two.games, 2);
  // With four weeks the last two are weeks 3 and 4, the games of 18 and 24 March.
  EXPECT_EQ(f.last_two_from, 3);
  EXPECT_EQ(f.last_two.games, 2);
  EXPECT_EQ(f.last_two.kinds[1].tally, (Tally{2, 2}));
  EXPECT_EQ(f.last_two.kinds[3].tally, (Tally{0, 1}));
}

}  // namespace
}  // namespace boralmi::centre
