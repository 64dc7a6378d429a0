// Soak: many whole games of the real controller played by a scripted player
// with random keys, clicks, touches and wheel turns, and quits at random
// points. After every step the controller's rules hold; at the end the log has
// exactly one valid row per started session with the counters the controller had.
//
// BORALMI_SOAK_SEED replays a run; BORALMI_SOAK_GAMES plays more (or fewer) games.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

#include "soak/scripted_game.h"

namespace boralmi {
namespace {

class SeededChoices final : public Choices {
 public:
  explicit SeededChoices(uint32_t seed) : rng_(seed) {}
  int between(int low, int high) override { return std::uniform_int_distribution<int>(low, high)(rng_); }
  double any_double() override {
    static constexpr double kOdd[] = {std::numeric_limits<double>::quiet_NaN(),
                                      std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity(),
                                      -1e300,
                                      1e300,
                                      -0.0,
                                      2.5};
    if (between(0, 1) == 0) return kOdd[between(0, 6)];
    uint64_t bits = rng_();
    bits = bits << 32 | rng_();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }

 private:
  std::mt19937 rng_;
};

uint32_t env_number(const char* name, uint32_t fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? static_cast<uint32_t>(std::strtoul(text, nullptr, 10)) : fallback;
}

std::filesystem::path soak_dir(const char* tag) {
  return std::filesystem::temp_directory_path() /
         ("boralmi-soak-" + std::string(tag) + "-" + std::to_string(::getpid()));
}

struct Totals {
  int completed = 0;
  int stopped = 0;
  long long steps = 0;
};

// Plays `games` game objects: most are played through to the final result,
// some end with a quit at a random step; Escape and the guide come up on the way.
Totals soak(ScriptedGames& games, SeededChoices& choices, int count) {
  Totals totals;
  for (int n = 0; n < count; ++n) {
    const int opened = games.games_opened();
    const bool quit_early = choices.chance(30);
    const long long quit_at = quit_early ? choices.between(0, 1500) : -1;
    for (long long step = 0; games.games_opened() == opened; ++step, ++totals.steps) {
      if (step == quit_at || games.game().current_state() == GameState::kGameComplete || step > 200'000) {
        games.event(InputEvent::quit());
      } else {
        games.random_step(choices, 0);
      }
      const std::string broken = games.violation();
      if (!broken.empty()) {
        ADD_FAILURE() << "game " << n << ", step " << step << ": " << broken;
        return totals;
      }
    }
  }
  games.end();
  for (const auto& s : games.sessions()) {
    (s.answers == TOTAL_LEVELS * TRIALS_PER_LEVEL ? totals.completed : totals.stopped) += 1;
  }
  return totals;
}

TEST(Soak, ThousandDesktopGamesKeepTheControllerAndTheLogConsistent) {
  const uint32_t seed = env_number("BORALMI_SOAK_SEED", std::random_device{}());
  const int count = static_cast<int>(env_number("BORALMI_SOAK_GAMES", 1000));
  std::printf("soak seed %u (BORALMI_SOAK_SEED=%u replays it), %d games\n", seed, seed, count);
  SeededChoices choices(seed);
  const auto dir = soak_dir("desktop");
  {
    ScriptedGames games(dir, seed);
    const Totals t = soak(games, choices, count);
    std::printf("%lld steps, %d completed and %d stopped sessions\n", t.steps, t.completed, t.stopped);
    EXPECT_EQ(games.log_violation(), "") << "seed " << seed;
    EXPECT_EQ(games.games_opened(), count + 1);  // the last one opened after the last quit
    // The player must actually reach the end of games and abandon others, or the soak proves little.
    EXPECT_GE(t.completed, count / 2) << "seed " << seed;
    EXPECT_GE(t.stopped, count / 10) << "seed " << seed;
  }
  std::filesystem::remove_all(dir);
}

// The browser build: the same player plus the page's actions through the overlay,
// whose "menu" on the level result asks the stop question, and "end" stops a session.
TEST(Soak, BrowserGamesWithPageActionsKeepTheLogConsistent) {
  const uint32_t seed = env_number("BORALMI_SOAK_SEED", std::random_device{}());
  const int count = static_cast<int>(env_number("BORALMI_SOAK_GAMES", 1000)) / 5;
  std::printf("soak seed %u, %d browser games\n", seed, count);
  SeededChoices choices(seed);
  const auto dir = soak_dir("browser");
  {
    ScriptedGames games(dir, seed, /*browser=*/true);
    const Totals t = soak(games, choices, count);
    std::printf("%lld steps, %d completed and %d stopped sessions, %zu page states\n", t.steps, t.completed,
                t.stopped, games.page_states().size());
    EXPECT_EQ(games.log_violation(), "") << "seed " << seed;
    EXPECT_GE(t.completed, count / 2) << "seed " << seed;
    EXPECT_GT(games.page_states().size(), 0u);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace boralmi
