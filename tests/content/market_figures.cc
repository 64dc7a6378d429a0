// Prints the market's figures over many seeded games drawn through the game's
// own LevelManager, read back from what the questions show:
//   market_figures [games (1000)] [first seed (20261216)]
// Game g draws from Mt19937Random(first seed + g), all 20 levels of it.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "content/constants.h"
#include "content/levels.h"
#include "content/market_reading.h"

namespace boralmi {
namespace {

// Takes its values by copy, so the sort leaves the caller's order alone. An even count averages
// the two middle values: {0.6, 0.1, 0.4, 0.2} sorts to 0.1, 0.2, 0.4, 0.6 and gives 0.3. No values
// give 0.
double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A whole of 0 gives 0 instead of a division by zero, so a kind that was never drawn still prints.
// percent(1, 8) is 12.5.
double percent(long part, long whole) {
  return whole == 0 ? 0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

// One of these sums a kind of trial over all games and levels. The three amounts fields count
// single amounts, the other counters count questions. The fields from unread down are filled for
// unit and bundle trials alone.
struct KindFigures {
  long questions = 0;
  long amounts = 0;
  long amounts_hundreds = 0;    // whole hundreds
  long amounts_level_step = 0;  // multiples of the level's step where it is larger than 100
  long questions_off_hundred = 0;
  long questions_250_750 = 0;  // an amount ending in 250 or 750
  long unread = 0;             // pack kinds whose texts did not read back
  long bigger_dearer = 0;      // unit: the larger pack costs more in total
  long ratio_1_5 = 0;          // one piece costs 1.5 times the other or more
  long total_50000 = 0;        // a total of 50,000원 or more
  long over_cap = 0;           // a total above what a shopper pays for that good in one go
  long out_of_range = 0;       // a price of one piece outside the good's range
  int largest_total = 0;
  int largest_piece = 0;
  std::map<std::string, long> goods;  // by name
};

// The closeness lists keep every value because a median cannot be built up from a running sum. The
// maps are ordered, so their histograms print from the smallest count to the largest.
struct LevelFigures {
  std::array<long, 4> kinds{};
  std::vector<double> unit_closeness, bundle_closeness;
  std::map<int, long> count_a, count_b, bundle_count;
};

void print_shares(const char* title, const KindFigures& k) {
  std::vector<std::pair<long, std::string>> ranked;
  for (const auto& [name, n] : k.goods) ranked.emplace_back(n, name);
  // Sorting through reverse iterators puts the most frequent good first; goods drawn equally often
  // follow in descending order of name.
  std::sort(ranked.rbegin(), ranked.rend());
  std::printf("  %s goods (%zu named): ", title, ranked.size());
  for (size_t i = 0; i < ranked.size() && i < 6; ++i)
    std::printf("%s %.1f %%%s", ranked[i].second.c_str(), percent(ranked[i].first, k.questions),
                i + 1 < std::min<size_t>(6, ranked.size()) ? ", " : "\n");
}

// Gives each value its share of all counts in whole percent: {2: 1, 3: 3} becomes "2:25 3:75".
// Shares are rounded one by one, so they need not add up to 100. An empty map gives an empty text.
std::string histogram(const std::map<int, long>& counts) {
  long all = 0;
  for (const auto& [value, n] : counts) all += n;
  std::string text;
  for (const auto& [value, n] : counts) {
    char cell[32];
    std::snprintf(cell, sizeof cell, "%s%d:%.0f", text.empty() ? "" : " ", value, percent(n, all));
    text += cell;
  }
  return text;
}

// Draws and tallies everything first, then prints one block for each kind and one line for each
// level. It only reports: the result is 0 whatever the figures are.
int run(int games, uint32_t first_seed) {
  std::array<KindFigures, 4> kinds{};
  std::array<LevelFigures, TOTAL_LEVELS> levels{};
  for (int g = 0; g < games; ++g) {
    // One manager plays all levels of a game, so each level's draws follow on from those of the
    // level before. A single game can be drawn again by its own seed: "market_figures 1 20261219"
    // repeats the fourth game of the default run.
    LevelManager manager(std::make_unique<Mt19937Random>(first_seed + static_cast<uint32_t>(g)));
    for (int level = 0; level < TOTAL_LEVELS; ++level) {
      const LevelConfig config = get_level_config(level);
      manager.start_level(level);
      for (const Trial& trial : manager.trials()) {
        // The kind's numeric value is the index here and in LevelFigures::kinds. Both arrays hold
        // 4 entries, so a further TrialKind needs both to grow.
        KindFigures& k = kinds[static_cast<size_t>(trial.kind)];
        LevelFigures& l = levels[static_cast<size_t>(level)];
        ++k.questions;
        ++l.kinds[static_cast<size_t>(trial.kind)];
        // Collects the prompt's amounts and then the options'. A price shown in both places counts
        // twice among the amounts.
        std::vector<int> shown = amounts_in(trial.prompt);
        for (const std::string& option : trial.options) {
          const auto more = amounts_in(option);
          shown.insert(shown.end(), more.begin(), more.end());
        }
        // The floor of 100 makes a level with a smaller step count the same as the whole hundreds.
        // With a step of 500, 1,500 is a multiple and 1,200 is not.
        const int level_step = std::max(100, config.step);
        // These flags gather over all amounts of the question, so a question with three amounts
        // off the hundreds adds three to no counter but one to questions_off_hundred.
        bool off = false, quarter = false;
        for (int amount : shown) {
          ++k.amounts;
          k.amounts_hundreds += amount % 100 == 0;
          k.amounts_level_step += amount % level_step == 0;
          off = off || amount % 100 != 0;
          quarter = quarter || amount % 1000 == 250 || amount % 1000 == 750;
        }
        k.questions_off_hundred += off;
        k.questions_250_750 += quarter;
        // The other kinds show no packs, so their figures end with the amounts.
        if (trial.kind != TrialKind::kUnit && trial.kind != TrialKind::kBundle) continue;

        const auto packs = read_packs(trial);
        // A question that does not read back is counted, not dropped silently: a changed wording
        // shows up as unread. It stays in k.questions, by which the pack figures are divided.
        if (!packs) {
          ++k.unread;
          continue;
        }
        const Good& good = *packs->good;
        ++k.goods[std::string(good.name)];
        // The cast comes before the division to keep the fraction: 10,000 for 3 pieces is 3,333.33
        // a piece, not 3,333.
        const double piece_a = static_cast<double>(packs->total_a) / packs->count_a;
        const double piece_b = static_cast<double>(packs->total_b) / packs->count_b;
        const double apart = closeness(piece_a, piece_b);
        // closeness divides by the smaller price, so 0.5 means 1.5 times: 3,000 against 2,000 is
        // 1,000 / 2,000.
        k.ratio_1_5 += apart >= 0.5;
        // Judging only the larger total counts a question once even when both totals pass a limit.
        const int total = std::max(packs->total_a, packs->total_b);
        k.largest_total = std::max(k.largest_total, total);
        k.total_50000 += total >= 50000;
        k.over_cap += total > good.cap;
        const auto in_range = [&good](double piece) { return good.low <= piece && piece <= good.high; };
        if (trial.kind == TrialKind::kUnit) {
          k.bigger_dearer += packs->total_b > packs->total_a;
          k.out_of_range += !in_range(piece_a) || !in_range(piece_b);
          k.largest_piece = std::max(k.largest_piece, static_cast<int>(std::max(piece_a, piece_b)));
          l.unit_closeness.push_back(apart);
          ++l.count_a[packs->count_a];
          ++l.count_b[packs->count_b];
        } else {
          // For a bundle only the price of a piece bought singly is held against the range; the
          // bundle's price per piece counts in the closeness alone.
          k.out_of_range += !in_range(piece_a);
          k.largest_piece = std::max(k.largest_piece, static_cast<int>(piece_a));
          l.bundle_closeness.push_back(apart);
          ++l.bundle_count[packs->count_a];
        }
      }
    }
  }

  std::printf("%d games from seed %u, %d questions each\n", games, first_seed,
              TOTAL_LEVELS * TRIALS_PER_LEVEL);
  for (const TrialKindText& row : TRIAL_KINDS) {
    const KindFigures& k = kinds[static_cast<size_t>(row.kind)];
    std::printf(
        "%s: %ld questions; amounts whole hundreds %.1f %%, multiples of the level's step %.1f %%; "
        "questions showing an amount off the hundreds %.1f %%, ending in 250 or 750 %.1f %%\n",
        std::string(row.name).c_str(), k.questions, percent(k.amounts_hundreds, k.amounts),
        percent(k.amounts_level_step, k.amounts), percent(k.questions_off_hundred, k.questions),
        percent(k.questions_250_750, k.questions));
    if (row.kind != TrialKind::kUnit && row.kind != TrialKind::kBundle) continue;
    if (row.kind == TrialKind::kUnit)
      std::printf("  bigger pack dearer in total %.1f %%\n", percent(k.bigger_dearer, k.questions));
    std::printf(
        "  one piece 1.5 times the other or more %.1f %%; a total of 50,000원 or more %.1f %%; "
        "above the good's cap %.1f %%; a piece outside the good's range %.1f %%; largest total %d, "
        "largest piece %d; unread %ld\n",
        percent(k.ratio_1_5, k.questions), percent(k.total_50000, k.questions),
        percent(k.over_cap, k.questions), percent(k.out_of_range, k.questions), k.largest_total,
        k.largest_piece, k.unread);
    print_shares(std::string(row.name).c_str(), k);
  }
  std::printf(
      "level  cheaper gap unit bundle | unit: median closeness, count A, count B | bundle: median "
      "closeness, count\n");
  for (int level = 0; level < TOTAL_LEVELS; ++level) {
    const LevelFigures& l = levels[static_cast<size_t>(level)];
    // The columns follow the kinds' numeric values, while the heading above names them in fixed
    // text, so the two must change together.
    std::printf("%5d  %7ld %3ld %4ld %6ld", level + 1, l.kinds[0], l.kinds[1], l.kinds[2], l.kinds[3]);
    // A level without unit questions leaves the block out, so the 0 that median gives for no
    // values is never printed as a closeness.
    if (!l.unit_closeness.empty())
      std::printf(" | unit %.4f [%s] [%s]", median(l.unit_closeness), histogram(l.count_a).c_str(),
                  histogram(l.count_b).c_str());
    if (!l.bundle_closeness.empty())
      std::printf(" | bundle %.4f [%s]", median(l.bundle_closeness), histogram(l.bundle_count).c_str());
    std::printf("\n");
  }
  return 0;
}

}  // namespace
}  // namespace boralmi

int main(int argc, char** argv) {
  const int games = argc > 1 ? std::atoi(argv[1]) : 1000;
  const auto seed = static_cast<uint32_t>(argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 20261216UL);
  return boralmi::run(games, seed);
}
