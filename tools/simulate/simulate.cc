// Plays the game's own LevelManager and its rule of levels with model players
// of five abilities, ten games each, in the fixed order and in the adaptive
// one, and prints per ability the share of right answers of each game and the
// levels it played. The model (docs/ADAPTIVE.md): a question of kind k at
// level L is answered right with chance
//   1/4 + 3/4 * 1 / (1 + exp(-(ability - difficulty(k, L)))),
// the 1/4 being a guess among four options. Exits with status 1 when, in the
// adaptive order, a share from the second game on lies outside 70 % to 90 %.
//
//   boralmi_simulate [seed]
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "content/constants.h"
#include "content/levels.h"
#include "shared/random_source.h"

namespace boralmi {
namespace {

constexpr int kGames = 10;
constexpr size_t kStartGames = 3;  // the games whose rounds tell an adaptive game's start (as the game's)
constexpr double kGuess = 1.0 / OPTION_COUNT;
constexpr double kLowestShare = 0.70;
constexpr double kHighestShare = 0.90;

// How hard a kind is at level 1, and how much harder each level makes it:
// prices get closer, steps smaller, sums larger.
double difficulty(TrialKind kind, int level) {
  double base = 0;
  switch (kind) {
    case TrialKind::kCheaper:
      base = -1.0;
      break;
    case TrialKind::kGap:
      base = 0.5;
      break;
    case TrialKind::kUnit:
      base = 1.5;
      break;
    case TrialKind::kBundle:
      base = 2.0;
      break;
  }
  return base + 0.2 * (level - 1);
}

double chance_right(double ability, TrialKind kind, int level) {
  return kGuess + (1 - kGuess) / (1 + std::exp(-(ability - difficulty(kind, level))));
}

struct Game {
  std::vector<int> levels;  // 1-based, one a round
  int right = 0;
  int asked = 0;
};

// Ten games of one model player in one order, trials and answers from their own seeds.
std::vector<Game> play_games(double ability, bool adaptive, uint32_t seed) {
  LevelManager levels(std::make_unique<Mt19937Random>(seed));
  Mt19937Random answers(seed ^ 0x9e3779b9u);
  std::vector<std::vector<PlayedRound>> rounds_of_games;
  std::vector<Game> games;
  for (int g = 0; g < kGames; ++g) {
    std::vector<PlayedRound> recent;
    const size_t from = rounds_of_games.size() - std::min(rounds_of_games.size(), kStartGames);
    for (size_t i = from; i < rounds_of_games.size(); ++i) {
      recent.insert(recent.end(), rounds_of_games[i].begin(), rounds_of_games[i].end());
    }
    int level = adaptive ? adaptive_start_level(recent) : 0;
    Game game;
    std::vector<PlayedRound> rounds;
    for (int round = 0; round < TOTAL_LEVELS; ++round) {
      levels.start_level(level);
      do {
        const Trial& trial = *levels.get_current_trial();
        const bool right = answers.real() < chance_right(ability, trial.kind, level + 1);
        levels.check_answer(right ? trial.correct_index : (trial.correct_index + 1) % OPTION_COUNT);
      } while (levels.next_trial());
      const LevelInfo info = levels.get_level_info();
      game.levels.push_back(info.level);
      game.right += info.score;
      game.asked += info.total_questions;
      rounds.push_back({.level = info.level, .right = info.score, .asked = info.total_questions});
      if (adaptive) {
        level = next_adaptive_level(level, info.score);
      } else if (!levels.is_last_level()) {
        levels.next_level();
        level = levels.current_level();
      }
    }
    rounds_of_games.push_back(std::move(rounds));
    games.push_back(std::move(game));
  }
  return games;
}

std::string levels_text(const std::vector<int>& levels) {
  std::string text;
  for (const int level : levels) text += (text.empty() ? "" : " ") + std::to_string(level);
  return text;
}

}  // namespace
}  // namespace boralmi

int main(int argc, char** argv) {
  using namespace boralmi;
  const uint32_t seed = argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 20270105u;
  // Five players within the table's reach: the weakest answers 86 % right at
  // 1단계, the strongest 71 % at 20단계.
  constexpr std::array<double, 5> kAbilities = {0.5, 1.5, 2.5, 3.5, 4.5};
  std::printf("seed %u; %d games of %d levels of %d questions per model player\n", seed, kGames, TOTAL_LEVELS,
              TRIALS_PER_LEVEL);
  bool goal_met = true;
  for (const bool adaptive : {false, true}) {
    std::printf("\n== %s ==\n", adaptive ? "adaptive (실력에 맞춰)" : "fixed order (1단계부터 차례로)");
    for (size_t a = 0; a < kAbilities.size(); ++a) {
      const double ability = kAbilities[a];
      const std::vector<Game> games = play_games(ability, adaptive, seed + static_cast<uint32_t>(a));
      std::printf("\nability %.1f\n  share per game:", ability);
      for (const Game& game : games) std::printf(" %3.0f%%", 100.0 * game.right / game.asked);
      std::printf("\n");
      for (size_t g = 0; g < games.size(); ++g) {
        const double share = static_cast<double>(games[g].right) / games[g].asked;
        const bool inside = share >= kLowestShare && share <= kHighestShare;
        if (adaptive && g > 0 && !inside) goal_met = false;
        std::printf("  game %2zu  %3.0f%%  levels %s\n", g + 1, 100 * share,
                    levels_text(games[g].levels).c_str());
      }
    }
  }
  // Below the table's reach (for whom even 1단계 is hard) the adaptive order
  // can only stay at 1단계: shown, not part of the goal.
  const std::vector<Game> below = play_games(-1.0, true, seed + 100);
  std::printf("\nbelow the table, ability -1.0, adaptive: share per game:");
  for (const Game& game : below) std::printf(" %3.0f%%", 100.0 * game.right / game.asked);
  std::printf("\n");
  std::printf("\nadaptive, from the second game on, every share within %.0f%% to %.0f%%: %s\n",
              100 * kLowestShare, 100 * kHighestShare, goal_met ? "yes" : "NO");
  return goal_met ? 0 : 1;
}
