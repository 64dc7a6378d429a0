// A generated history of play, as both logs would give it: `games` games over
// the weeks before `today`, some days with two games and some with none, every
// sixth game stopped part-way, scores rising and answers getting quicker. The
// same arguments give the same history.
#pragma once

#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "content/constants.h"
#include "shared/progress.h"

namespace boralmi {

inline ProgressHistory generated_history(int games, std::chrono::year_month_day today, int damaged_rows = 0) {
  using std::chrono::days;
  using std::chrono::sys_days;
  std::mt19937 random(20261216);
  const auto roll = [&random](int below) {
    return static_cast<int>(random() % static_cast<unsigned>(below));
  };
  ProgressHistory history;
  history.damaged_rows = damaged_rows;
  // Games go back from today: one or two a day, now and then a day or two without.
  std::vector<std::string> starts;
  sys_days day = sys_days(today);
  bool afternoon = true;  // the newest game of a day is the afternoon's
  for (int n = 0; n < games; ++n) {
    char text[32];
    const std::chrono::year_month_day date(day);
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:00", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), afternoon ? 15 : 9,
                  roll(60));
    starts.insert(starts.begin(), text);
    if (afternoon && roll(3) == 0) {
      afternoon = false;  // a morning game the same day
    } else {
      afternoon = true;
      day -= days(1 + (roll(4) == 0 ? 1 + roll(2) : 0));
    }
  }
  const int all_answers = TOTAL_LEVELS * TRIALS_PER_LEVEL;
  for (int n = 0; n < games; ++n) {
    const bool stopped = n % 6 == 4;
    const int answered = stopped ? 10 + roll(60) : all_answers;
    const int percent = 55 + 35 * n / std::max(1, games - 1);  // of the answers, right
    int score = 0;
    for (int a = 0; a < answered; ++a) {
      const LevelConfig level = get_level_config(a / TRIALS_PER_LEVEL);
      const TrialKind kind = level.kinds[static_cast<size_t>(a) % level.kinds.size()];
      const bool correct = roll(100) < percent;
      score += correct ? 1 : 0;
      const long long ms = 9000 - 150LL * n + roll(4000);
      history.answers.push_back({starts[static_cast<size_t>(n)], std::string(kind_name(kind)), correct, ms});
    }
    history.sessions.push_back({starts[static_cast<size_t>(n)], *log_date(starts[static_cast<size_t>(n)]),
                                !stopped, score, answered});
  }
  return history;
}

}  // namespace boralmi
