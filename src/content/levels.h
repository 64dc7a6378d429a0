// Trial generation and the player's place in a level.
#pragma once

#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "content/constants.h"
#include "content/goods.h"
#include "shared/random_source.h"

namespace boralmi {

// One question with four pairwise distinct options, exactly one of them right.
struct Trial {
  TrialKind kind;      // the builder that made it
  std::string prompt;  // lines separated by '\n'
  std::string answer;  // the text of the right option
  std::vector<std::string> options;
  int correct_index;  // position of `answer` in `options`
};

// Progress for the top bar and the level result; level and question are 1-based.
struct LevelInfo {
  int level;
  int question;
  int total_questions;
  int score;
};

// A positive amount as won text with thousands commas: 12500 -> "12,500원".
std::string _won(int amount);

// A uniform multiple of `step` between low and high (won), drawing one integer.
int _price(RandomSource& rng, int low, int high, int step);

// The builders draw from `rng` in a fixed order, so a scripted source
// reproduces a trial exactly. The two-good kinds draw the numbers first, as
// the level table sets them, then goods that sell at those prices (GOODS);
// the pack kinds draw a shape (PackShape), then a good among all that carry
// it, then its prices.
Trial _cheaper_trial(RandomSource& rng, const LevelConfig& config);
Trial _gap_trial(RandomSource& rng, const LevelConfig& config);
Trial _unit_trial(RandomSource& rng, const LevelConfig& config);
Trial _bundle_trial(RandomSource& rng, const LevelConfig& config);

// What a pack question asks before its good is chosen. Unit: the two packs'
// counts, the smaller first, and whether the larger pack is the cheaper a
// piece. Bundle: the count (twice) and whether the bundle is the cheaper.
// Both: how far apart the two prices a piece are to lie, as LevelConfig
// measures it, and the step (won) every price keeps.
struct PackShape {
  TrialKind kind;  // kUnit or kBundle
  int count_a;
  int count_b;
  bool second_cheaper;
  double closeness_from;  // the two prices a piece lie at least this far apart (a share)
  double closeness_to;    // and less than this far
  int step;
};

// The two totals (won) of a pack question: unit, pack A's and pack B's;
// bundle, the price of buying singly and the bundle's.
struct PackTotals {
  int total_a;
  int total_b;
};

// Every pair of totals at which `good` carries `shape`: prices a piece in
// multiples of the step inside the good's range, the two as far apart as the
// shape asks, a unit question's larger pack dearer in total, no total above
// the good's cap, no more pieces than a shopper buys of it at once. Empty
// where none fits.
std::vector<PackTotals> pack_totals(const Good& good, const PackShape& shape);

// Every shape a level draws for a pack kind, for the tests to walk; empty for
// the other kinds.
std::vector<PackShape> pack_shapes(TrialKind kind, const LevelConfig& config);

struct TrialBuilder {
  TrialKind kind;
  Trial (*build)(RandomSource&, const LevelConfig&);
};

inline constexpr std::array<TrialBuilder, 4> BUILDERS{{
    {TrialKind::kCheaper, _cheaper_trial},
    {TrialKind::kGap, _gap_trial},
    {TrialKind::kUnit, _unit_trial},
    {TrialKind::kBundle, _bundle_trial},
}};

// Makes one trial of `kind` through its entry in BUILDERS.
Trial build_trial(TrialKind kind, RandomSource& rng, const LevelConfig& config);

// Takes the player through the five trials of a level and counts its score.
// start_level() must come before the trial operations.
class LevelManager {
 public:
  // Draws every trial from `rng`.
  explicit LevelManager(std::unique_ptr<RandomSource> rng);

  // Makes the level's trials and shows the first; resets trial index and score.
  void start_level(int level_index);
  // The trial being asked (the level's current_trial); nullptr before the
  // first level. After the last trial it stays on that trial.
  const Trial* get_current_trial() const;
  // True when `option_index` is the right option; a right answer scores 1.
  bool check_answer(int option_index);
  // Moves on; false once the level's trials are used up.
  bool next_trial();
  bool is_last_level() const;
  // Moves the level index on; the caller then starts that level.
  void next_level();
  LevelInfo get_level_info() const;

  // The 0-based index of the level being played, or after next_level() of
  // the level to start.
  int current_level() const { return current_level_; }
  // The 0-based index of the trial being asked in trials().
  int current_trial_index() const { return current_trial_index_; }
  // The level's trials, in the order they are asked.
  const std::vector<Trial>& trials() const { return trials_; }
  // Puts `trial` in the place of the trial being asked (tests set a question's
  // texts and its right answer this way); the trial index and the score stay.
  // Nothing before the first level.
  void replace_current_trial(Trial trial);

 private:
  std::unique_ptr<RandomSource> rng_;
  int current_level_ = 0;
  int current_trial_index_ = 0;
  int score_ = 0;  // right answers in this level
  std::vector<Trial> trials_;
  int shown_ = -1;  // index in `trials_` of the current trial, -1 for none
};

// --- the adaptive order ------------------------------------------------------------
//
// A game of the adaptive order ("실력에 맞춰") is TOTAL_LEVELS rounds of a level
// each, as the fixed order's, but the level of each round after the first
// follows from the result of the round before:
//   all five right    one level up (at the last level, the last again);
//   four right        the same level again, with new questions;
//   three right       one level down;
//   two or fewer      two levels down, the level plainly too hard;
// never below the first level. At a level where a player answers a question
// right with chance p, a round moves the level on average by
// P(5) - P(3) - 2 P(0..2) levels, which is 0 at p = 0.80: play settles where
// four answers in five are right (docs/ADAPTIVE.md has the model and the
// simulation). With one level down at two or fewer, it would settle at 0.785.

// The rounds' results that move the level: at least kAdaptiveUpScore right
// go up, fewer than kAdaptiveStayScore one down, fewer than
// kAdaptiveDropScore two down.
inline constexpr int kAdaptiveUpScore = 5;
inline constexpr int kAdaptiveStayScore = 4;
inline constexpr int kAdaptiveDropScore = 3;

// The 0-based level of the round after a round of `level_index` with `score`
// right answers of five.
int next_adaptive_level(int level_index, int score);

// A round as the answers log tells it: its 1-based level and its answers.
struct PlayedRound {
  int level = 1;
  int right = 0;
  int asked = 0;
};

// The 0-based level an adaptive game starts at, from the rounds of the
// player's last games: one below the highest level with at least
// kAdaptiveStayScore right answers in a round, so that a game starts just
// under where the player last did well; the first level without such a round.
int adaptive_start_level(std::span<const PlayedRound> rounds);

}  // namespace boralmi
