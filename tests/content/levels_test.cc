#include "content/levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <tuple>

#include "content/korean.h"
#include "content/market_reading.h"

namespace boralmi {
namespace {

// Scripted draws that leave a list of n items in place under RandomSource::shuffle.
std::vector<int> keep_order(int n) {
  std::vector<int> draws;
  for (int i = n - 1; i > 0; --i) draws.push_back(i);
  return draws;
}

std::vector<int> draws(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// "12,500원" -> 12500
int amount(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ','), text.end());
  const std::string unit = "원";
  EXPECT_TRUE(text.ends_with(unit)) << text;
  return std::stoi(text.substr(0, text.size() - unit.size()));
}

TEST(Won, GroupsThousandsAndAppendsUnit) {
  const std::pair<int, const char*> cases[] = {
      {5, "5원"},          {500, "500원"},        {999, "999원"},           {1000, "1,000원"},
      {12500, "12,500원"}, {115000, "115,000원"}, {1000000, "1,000,000원"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(_won(value), text);
}

TEST(Price, DrawsOneMultipleOfStepWithBoundsRoundedDown) {
  ScriptedRandom rng({3, 20, 10});
  EXPECT_EQ(_price(rng, 1000, 20000, 1000), 3000);
  EXPECT_EQ(_price(rng, 1000, 20000, 1000), 20000);
  // Bounds that are not multiples: k runs from 1050 / 100 = 10 to 2099 / 100 = 20.
  EXPECT_EQ(_price(rng, 1050, 2099, 100), 1000);
  EXPECT_TRUE(rng.exhausted());
}

struct Example {
  const char* name;
  Trial (*build)(RandomSource&, const LevelConfig&);
  int level_index;
  std::vector<int> integers;
  std::vector<double> reals;
  std::string prompt;
  std::vector<std::string> options;
  int correct_index;
};

void expect_example(const Example& e) {
  SCOPED_TRACE(e.name);
  ScriptedRandom rng(e.integers, e.reals);
  const Trial trial = e.build(rng, get_level_config(e.level_index));
  EXPECT_EQ(trial.prompt, e.prompt);
  EXPECT_EQ(trial.options, e.options);
  EXPECT_EQ(trial.correct_index, e.correct_index);
  EXPECT_EQ(trial.answer, e.options.at(static_cast<size_t>(e.correct_index)));
  EXPECT_TRUE(rng.exhausted()) << "draws left over";
}

// The goods scripted below are indices into the goods that sell at the drawn
// price (goods_at), in table order.
TEST(TrialExamples, Cheaper) {
  // Level 3: 3,000 and 3,000 + 5,000; goods at 3,000: 15 두부; at 8,000: 0 배추.
  // The 66 other names and the options keep their order.
  const auto others = draws({keep_order(66), keep_order(4)});
  const Example examples[] = {
      {"no swap",
       _cheaper_trial,
       2,
       draws({{3, 5, 15, 0}, others}),
       {0.5},
       "두부 한 모는 3,000원,\n배추 한 포기는 8,000원입니다.\n두 물건 가운데 어느 것이 더 쌀까요?",
       {"두부", "배추", "무", "양파"},
       0},
      {"swap: the dearer price named first, each good at its own price",
       _cheaper_trial,
       2,
       draws({{3, 5, 0, 14}, others}),
       {0.49},
       "배추 한 포기는 8,000원,\n두부 한 모는 3,000원입니다.\n두 물건 가운데 어느 것이 더 쌀까요?",
       {"배추", "두부", "무", "양파"},
       1},
  };
  for (const Example& e : examples) expect_example(e);
}

TEST(TrialExamples, Gap) {
  // Level 9: 4,500 (13: 라면 5개들이 한 묶음) and 5,500 (7: 달걀 한 판). The
  // wrong amounts are the other gaps 500, 1,500, 2,000 and 2,500 shuffled
  // (2,500 swapped to the front) with the first three kept.
  expect_example({"gap",
                  _gap_trial,
                  8,
                  draws({{9, 2, 13, 7}, {0, 2, 1}, keep_order(4)}),
                  {},
                  "라면 5개들이 한 묶음은 4,500원,\n달걀 한 판은 5,500원입니다.\n값이 얼마나 차이 날까요?",
                  {"1,000원", "2,500원", "1,500원", "2,000원"},
                  0});
}

// The pack kinds draw their shape (the counts, which is the cheaper a piece,
// closer to each other than the level's median or not), then a good among
// those that carry it (pack_totals, in table order), then one of its pairs of
// totals.
TEST(TrialExamples, Unit) {
  const std::string same = "두 쪽 값이 같습니다", unknown = "알 수 없습니다";
  // A level that asks no unit questions has no closeness for them: ten shapes
  // that no good carries, then the last with any closeness below 1.5 times.
  std::vector<int> no_closeness;
  for (int i = 0; i < 10; ++i) no_closeness.insert(no_closeness.end(), {2, 1, 0, 0});

  const Example examples[] = {
      // Counts 3 and 5, the larger pack the cheaper, 14 % to 20 % apart (step
      // 500): 22 양말, its first pair, 3,500 and 3,000 a pair.
      {"level 15",
       _unit_trial,
       14,
       draws({{3, 2, 1, 0, 22, 0}, keep_order(4)}),
       {},
       "양말 3켤레에 10,500원\n양말 5켤레에 15,000원\n어느 쪽이 한 켤레 값이 더 쌀까요?",
       {"양말 3켤레에 10,500원", "양말 5켤레에 15,000원", same, unknown},
       1},
      // Counts 2 and 5, the smaller pack the cheaper, 2.0 % to 2.85 % apart
      // (step 100): 1 사과, its fifth pair, 4,000 and 4,100 an apple.
      {"level 19",
       _unit_trial,
       18,
       draws({{2, 3, 0, 1, 1, 4}, keep_order(4)}),
       {},
       "사과 2개에 8,000원\n사과 5개에 20,500원\n어느 쪽이 한 개 값이 더 쌀까요?",
       {"사과 2개에 8,000원", "사과 5개에 20,500원", same, unknown},
       0},
      // Counts 2 and 3 at level 1's step of 1,000: 0 배추, its second pair, 4,000 and 5,000 a head.
      {"a level without unit questions",
       _unit_trial,
       0,
       draws({no_closeness, {0, 1}, keep_order(4)}),
       {},
       "배추 2포기에 8,000원\n배추 3포기에 15,000원\n어느 쪽이 한 포기 값이 더 쌀까요?",
       {"배추 2포기에 8,000원", "배추 3포기에 15,000원", same, unknown},
       0},
  };
  for (const Example& e : examples) expect_example(e);
}

TEST(TrialExamples, Bundle) {
  const std::string same = "두 쪽 값이 같습니다", unknown = "알 수 없습니다";
  const Example examples[] = {
      // Level 18: 4 pieces, the bundle the cheaper, 1.09 % to 1.54 % apart: 9
      // 두부, its third pair, 1,900 a piece against 7,500.
      {"bundle",
       _bundle_trial,
       17,
       draws({{4, 1, 0, 9, 2}, keep_order(4)}),
       {},
       "두부를 4모 사려고 합니다.\n낱개로 4모 사기 (1,900원씩)\n4모 묶음 사기 (7,500원)\n어느 쪽이 더 "
       "쌀까요?",
       {"낱개로 4모 사기 (1,900원씩)", "4모 묶음 사기 (7,500원)", same, unknown},
       1},
      // 6 of them, the singles the cheaper: 8 생수 2L, its second pair, 1,200 a bottle against 7,300.
      {"a good with its size",
       _bundle_trial,
       17,
       draws({{6, 0, 0, 8, 1}, keep_order(4)}),
       {},
       "생수 2L짜리를 6병 사려고 합니다.\n낱개로 6병 사기 (1,200원씩)\n6병 묶음 사기 (7,300원)\n어느 쪽이 더 "
       "쌀까요?",
       {"낱개로 6병 사기 (1,200원씩)", "6병 묶음 사기 (7,300원)", same, unknown},
       0},
  };
  for (const Example& e : examples) expect_example(e);
}

// The four amounts of a gap trial tell nothing about which is right: over
// many seeded questions per level, the best rule that reads only the set of
// amounts (for each set, the rank that is most often right in it) scores no
// better than a guess, 25 %, give or take the draw's noise.
TEST(GapTrial, TheSetOfAmountsGivesNothingAway) {
  constexpr uint32_t kSeed = 20261216;
  constexpr int kTrialsPerLevel = 10000;
  SCOPED_TRACE("seed " + std::to_string(kSeed));
  Mt19937Random rng(kSeed);
  for (int level = 0; level < TOTAL_LEVELS; ++level) {
    const LevelConfig config = get_level_config(level);
    if (std::find(config.kinds.begin(), config.kinds.end(), TrialKind::kGap) == config.kinds.end()) continue;
    std::map<std::vector<int>, std::array<int, 4>> right_by_rank;  // the sorted amounts -> tallies
    for (int i = 0; i < kTrialsPerLevel; ++i) {
      const Trial trial = _gap_trial(rng, config);
      std::vector<int> amounts;
      for (const auto& option : trial.options) amounts.push_back(amount(option));
      std::sort(amounts.begin(), amounts.end());
      const auto rank = std::find(amounts.begin(), amounts.end(), amount(trial.answer)) - amounts.begin();
      ++right_by_rank[amounts].at(static_cast<size_t>(rank));
    }
    int best = 0;
    for (const auto& [set, tallies] : right_by_rank)
      best += *std::max_element(tallies.begin(), tallies.end());
    EXPECT_LE(100.0 * best / kTrialsPerLevel, 28.0)
        << "level index " << level << ": the best set-reading rule";
  }
}

// What a shopper reads of a two-good question, looked up in the goods table:
// a unit with 은/는 behind it ("배추 한 포기는").
const std::map<std::string, const Good*>& topics() {
  static const auto table = [] {
    std::map<std::string, const Good*> map;
    for (const Good& good : GOODS) map[attach(unit_phrase(good), particle::TOPIC)] = &good;
    return map;
  }();
  return table;
}

// A named good sells at `price` won a unit, and a shopper buys `count` at once.
void expect_sells(const Good& good, double price, int count = 1) {
  EXPECT_GE(price, good.low) << unit_phrase(good);
  EXPECT_LE(price, good.high) << unit_phrase(good);
  EXPECT_LE(count, good.most) << unit_phrase(good);
}

// "배추 한 포기는 5,000원": the good, checked to sell at its price, and the price.
std::pair<const Good*, int> priced_unit(const std::string& text) {
  const size_t space = text.rfind(' ');
  const auto found = topics().find(text.substr(0, space));
  const int price = amount(text.substr(space + 1));
  if (found == topics().end()) {
    ADD_FAILURE() << "no good reads \"" << text << "\"";
    return {nullptr, price};
  }
  expect_sells(*found->second, price);
  return {found->second, price};
}

// The kind of a trial, told by the last line of its prompt.
TrialKind kind_of(const Trial& trial) {
  const std::string last = lines_of(trial.prompt).back();
  if (last == "두 물건 가운데 어느 것이 더 쌀까요?") return TrialKind::kCheaper;
  if (last == "값이 얼마나 차이 날까요?") return TrialKind::kGap;
  if (last == "어느 쪽이 더 쌀까요?") return TrialKind::kBundle;
  EXPECT_TRUE(last.starts_with("어느 쪽이 한 ") && last.ends_with(" 값이 더 쌀까요?")) << last;
  return TrialKind::kUnit;
}

// The numbers a trial drew, as its text shows them: the cheaper price and the
// gap (cheaper and gap kinds); count A, count B and how far apart the two
// prices a piece lie, in millionths (unit); the count and the same closeness
// of the bundle's price a piece and the single price (bundle).
using Numbers = std::vector<int>;

int millionths(double share) { return static_cast<int>(std::lround(share * 1e6)); }

struct Tally {
  std::array<int, 4> answer_at{};
  int cheaper_first = 0;
  int count = 0;
  std::map<std::string, int> goods;  // the pack kinds' goods, by name
};

// Checks the rules every trial of its kind keeps, tallies where the answer
// stands, and reads back its numbers.
Numbers check_trial(const Trial& t, TrialKind kind, const LevelConfig& config, Tally& tally) {
  EXPECT_EQ(t.options.size(), 4u);
  if (t.options.size() != 4u || t.correct_index < 0 || t.correct_index >= 4) return {};
  EXPECT_EQ(t.options[static_cast<size_t>(t.correct_index)], t.answer);
  EXPECT_EQ(std::set<std::string>(t.options.begin(), t.options.end()).size(), 4u);
  ++tally.answer_at[static_cast<size_t>(t.correct_index)];
  ++tally.count;
  // Every price on screen is a whole hundred, or a multiple of the level's step where it is larger.
  std::string shown = t.prompt;
  for (const std::string& option : t.options) shown += "\n" + option;
  for (int won : amounts_in(shown)) EXPECT_EQ(won % std::max(100, config.step), 0) << won;

  const auto lines = lines_of(t.prompt);
  switch (kind) {
    case TrialKind::kCheaper:
    case TrialKind::kGap: {
      EXPECT_EQ(lines.size(), 3u);
      if (lines.size() != 3u || !lines[0].ends_with(",") || !lines[1].ends_with("입니다.")) {
        ADD_FAILURE() << "two goods, each with its price on a line";
        return {};
      }
      const auto [first, p1] = priced_unit(lines[0].substr(0, lines[0].size() - 1));
      const auto [second, p2] =
          priced_unit(lines[1].substr(0, lines[1].size() - std::string("입니다.").size()));
      if (first == nullptr || second == nullptr) return {};
      EXPECT_NE(first->name, second->name) << lines[0];
      const int gap = std::abs(p2 - p1);
      const int widest = (kind == TrialKind::kCheaper ? 4 : 5) * config.min_gap;
      EXPECT_GE(gap, config.min_gap);
      EXPECT_LE(gap, widest);
      EXPECT_EQ(gap % config.step, 0);
      EXPECT_EQ(std::min(p1, p2) % config.step, 0);
      if (kind == TrialKind::kGap) {
        EXPECT_LT(p1, p2) << "the first-named good is the cheaper";
        EXPECT_EQ(amount(t.answer), gap);
        // Four of the gaps the level can draw.
        for (const auto& option : t.options) {
          const int a = amount(option);
          EXPECT_TRUE(a >= config.min_gap && a <= widest && a % config.step == 0) << option;
        }
        return {p1, gap};
      }
      EXPECT_EQ(t.answer, p1 < p2 ? first->name : second->name);
      if (p1 < p2) ++tally.cheaper_first;
      const auto& o = t.options;
      EXPECT_EQ(std::count(o.begin(), o.end(), first->name) + std::count(o.begin(), o.end(), second->name),
                2);
      for (const auto& name : o) {
        EXPECT_NE(std::find(good_names().begin(), good_names().end(), name), good_names().end()) << name;
      }
      return {std::min(p1, p2), gap};
    }
    case TrialKind::kUnit:
    case TrialKind::kBundle: {
      EXPECT_EQ(lines.size(), kind == TrialKind::kUnit ? 3u : 4u);
      const auto packs = read_packs(t);
      if (!packs) {
        ADD_FAILURE() << "no good's packs read so";
        return {};
      }
      const Good& good = *packs->good;
      ++tally.goods[std::string(good.name)];
      const auto [unused, count_a, count_b, total_a, total_b] = *packs;
      const double piece_a = static_cast<double>(total_a) / count_a;
      const double piece_b = static_cast<double>(total_b) / count_b;
      expect_sells(good, piece_a, count_b);
      expect_sells(good, piece_b, count_b);
      EXPECT_LE(std::max(total_a, total_b), good.cap) << "more than a shopper pays for " << good.name;
      const double apart = closeness(piece_a, piece_b);
      EXPECT_GT(apart, 0);
      EXPECT_LT(apart, 0.5) << "one piece 1.5 times the other";
      EXPECT_EQ(t.answer, piece_a < piece_b ? lines[kind == TrialKind::kUnit ? 0 : 1]
                                            : lines[kind == TrialKind::kUnit ? 1 : 2]);
      if (kind == TrialKind::kBundle) {
        EXPECT_GE(count_a, 3);
        EXPECT_LE(count_a, 6);
        return {count_a, millionths(apart)};
      }
      EXPECT_EQ(total_a % count_a, 0) << "whole prices a piece";
      EXPECT_EQ(total_b % count_b, 0) << "whole prices a piece";
      EXPECT_EQ(lines[2], "어느 쪽이 한 " + std::string(good.counter) + " 값이 더 쌀까요?");
      EXPECT_GE(count_a, 2);
      EXPECT_LE(count_a, 6);
      EXPECT_GE(count_b - count_a, 1);
      EXPECT_LE(count_b - count_a, 4);
      EXPECT_GT(total_b, total_a) << "the larger pack dearer in total";
      return {count_a, count_b, millionths(apart)};
    }
  }
  return {};
}

// The numbers the builders drew before the goods followed the prices (the
// two-good kinds) and before the pack kinds' prices followed the goods, kept
// here as they were, to compare the new draws with.
Numbers old_numbers(TrialKind kind, RandomSource& rng, const LevelConfig& c) {
  const auto old_price = [&rng](int low, int high, int step) {
    return rng.integer(low / step, high / step) * step;
  };
  switch (kind) {
    case TrialKind::kCheaper:
    case TrialKind::kGap: {
      const int first = old_price(c.low, c.high, c.step);
      return {first, old_price(c.min_gap, (kind == TrialKind::kCheaper ? 4 : 5) * c.min_gap, c.step)};
    }
    case TrialKind::kUnit:
      for (int attempt = 0; attempt < 60; ++attempt) {
        const int a = rng.integer(2, 6);
        const int b = a + rng.integer(1, 4);
        const int price_a = old_price(c.low, c.high, c.step) / 2 + c.step;
        const int price_b =
            price_a + std::array{-2, -1, 1, 2}[static_cast<size_t>(rng.integer(0, 3))] * c.step;
        if (price_b > 0) return {a, b, millionths(closeness(price_a, price_b))};
      }
      return {3, 5, millionths(closeness(1000, 900))};
    case TrialKind::kBundle: {
      const int per_piece = old_price(c.low, c.high, c.step) / 2 + c.step;
      const int count = rng.integer(3, 6);
      const int sign = rng.integer(0, 1) == 0 ? -1 : 1;
      const int singles = per_piece * count;
      return {count, millionths(closeness(singles, singles + sign * old_price(c.step, 4 * c.step, c.step)))};
    }
  }
  return {};
}

// The chi-square statistic of two samples of one number (a 2 x k table) and
// its critical value at a chance of 1 in 10,000 that two samples of one
// distribution exceed it (Wilson-Hilferty).
std::pair<double, double> chi_square(const std::map<int, int>& a, const std::map<int, int>& b) {
  std::map<int, std::pair<double, double>> cells;
  double na = 0, nb = 0;
  for (const auto& [value, n] : a) cells[value].first = n, na += n;
  for (const auto& [value, n] : b) cells[value].second = n, nb += n;
  double statistic = 0;
  for (const auto& [value, observed] : cells) {
    const double both = observed.first + observed.second;
    const double ea = both * na / (na + nb), eb = both * nb / (na + nb);
    statistic += (observed.first - ea) * (observed.first - ea) / ea +
                 (observed.second - eb) * (observed.second - eb) / eb;
  }
  const double df = std::max<double>(1, static_cast<double>(cells.size()) - 1);
  const double z = 3.719;
  return {statistic, df * std::pow(1 - 2 / (9 * df) + z * std::sqrt(2 / (9 * df)), 3)};
}

int median(std::vector<int> values) {
  std::sort(values.begin(), values.end());
  return values.at(values.size() / 2);
}

// The failures the running test has met so far.
int failures_so_far() {
  return testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}

// Many seeded levels, as many as in 1,000 games: each level asks only its own
// kinds, each as often as before; every trial keeps its rules, shows whole
// hundreds, names each good at a price in its range and counts it with its
// own word; the right option stands at each position about a quarter of the
// time; no good is more than a tenth of the unit or of the bundle questions;
// and per level and kind the difficulty is what the builders drew before the
// market followed the goods: the same distribution of each price, gap and
// count, and the same median closeness of the two prices a piece (within 8 %,
// as whole steps of won allow).
TEST(LevelTrials, KeepTheirRulesTheirDifficultyAndTheirGoodsPrices) {
  constexpr uint32_t kSeed = 20261216;
  constexpr int kStartsPerLevel = 1000;
  SCOPED_TRACE("seed " + std::to_string(kSeed));
  Mt19937Random old_rng(kSeed ^ 0x5eedu);
  std::map<TrialKind, Tally> tallies;
  for (int level = 0; level < TOTAL_LEVELS; ++level) {
    SCOPED_TRACE("level index " + std::to_string(level));
    const LevelConfig config = get_level_config(level);
    LevelManager manager(std::make_unique<Mt19937Random>(kSeed + static_cast<uint32_t>(level)));
    std::map<TrialKind, std::vector<Numbers>> drawn;
    std::map<int, int> kinds_now, kinds_before;
    for (int start = 0; start < kStartsPerLevel; ++start) {
      manager.start_level(level);
      ASSERT_EQ(manager.trials().size(), size_t{TRIALS_PER_LEVEL});
      for (const Trial& trial : manager.trials()) {
        const TrialKind kind = kind_of(trial);
        EXPECT_EQ(kind_name(trial.kind), kind_name(kind))
            << "the kind recorded is the kind asked: " << trial.prompt;
        ASSERT_NE(std::find(config.kinds.begin(), config.kinds.end(), kind), config.kinds.end())
            << kind_name(kind) << ": " << trial.prompt;
        ++kinds_now[static_cast<int>(kind)];
        ++kinds_before[static_cast<int>(old_rng.element(config.kinds))];
        const int failures = failures_so_far();
        drawn[kind].push_back(check_trial(trial, kind, config, tallies[kind]));
        if (failures_so_far() > failures) FAIL() << "in the trial\n" << trial.prompt;
      }
    }
    const auto [kind_statistic, kind_critical] = chi_square(kinds_now, kinds_before);
    EXPECT_LT(kind_statistic, kind_critical) << "the kinds asked";
    EXPECT_EQ(drawn.size(), config.kinds.size()) << "every kind of the level is asked";
    for (const auto& [kind, numbers] : drawn) {
      const size_t fields = numbers.front().size();
      // The pack kinds' last number is their closeness, compared by its median.
      const bool pack = kind == TrialKind::kUnit || kind == TrialKind::kBundle;
      std::vector<std::map<int, int>> now(fields), before(fields);
      std::vector<int> closeness_now, closeness_before;
      for (const Numbers& n : numbers) {
        const Numbers old = old_numbers(kind, old_rng, config);
        for (size_t i = 0; i < fields; ++i) {
          if (pack && i + 1 == fields) {
            closeness_now.push_back(n.at(i));
            closeness_before.push_back(old.at(i));
          } else {
            ++now[i][n.at(i)], ++before[i][old.at(i)];
          }
        }
      }
      for (size_t i = 0; i < fields - (pack ? 1 : 0); ++i) {
        const auto [statistic, critical] = chi_square(now[i], before[i]);
        EXPECT_LT(statistic, critical) << kind_name(kind) << " number " << i << " of " << numbers.size();
      }
      if (pack) {
        const int was = median(closeness_before), is = median(closeness_now);
        EXPECT_NEAR(is, was, 0.08 * was) << kind_name(kind) << ": the median closeness, in millionths";
      }
    }
  }
  for (const auto& [kind, tally] : tallies) {
    SCOPED_TRACE(kind_name(kind));
    const double quarter = tally.count / 4.0;
    for (int at : tally.answer_at) EXPECT_NEAR(at, quarter, 0.1 * quarter);
    if (kind == TrialKind::kCheaper) {
      EXPECT_NEAR(tally.cheaper_first, tally.count / 2.0, 0.05 * tally.count / 2.0);
    }
    for (const auto& [name, n] : tally.goods) EXPECT_LE(n, tally.count / 10) << name << " of " << tally.count;
  }
}

TEST(LevelManager, NoTrialBeforeFirstLevel) {
  LevelManager manager(std::make_unique<Mt19937Random>(1u));
  EXPECT_EQ(manager.get_current_trial(), nullptr);
  EXPECT_FALSE(manager.check_answer(0));
  EXPECT_EQ(manager.get_level_info().score, 0);
}

TEST(LevelManager, RunsThroughALevel) {
  constexpr uint32_t kSeed = 7;
  SCOPED_TRACE("seed " + std::to_string(kSeed));
  LevelManager manager(std::make_unique<Mt19937Random>(kSeed));
  manager.start_level(4);
  const LevelInfo start = manager.get_level_info();
  EXPECT_EQ(start.level, 5);
  EXPECT_EQ(start.question, 1);
  EXPECT_EQ(start.total_questions, 5);
  EXPECT_EQ(start.score, 0);

  // Right, wrong (neighbour and out of range), right, right.
  for (int i = 0; i < TRIALS_PER_LEVEL; ++i) {
    const Trial* trial = manager.get_current_trial();
    ASSERT_EQ(trial, &manager.trials()[static_cast<size_t>(i)]);
    const int right = trial->correct_index;
    const int answer = i == 1 ? (right + 1) % 4 : i == 2 ? 4 : right;
    EXPECT_EQ(manager.check_answer(answer), answer == right);
    EXPECT_EQ(manager.next_trial(), i < TRIALS_PER_LEVEL - 1);
  }
  const LevelInfo end = manager.get_level_info();
  EXPECT_EQ(end.question, 6);
  EXPECT_EQ(end.score, 3);
  EXPECT_EQ(manager.get_current_trial(), &manager.trials().back());

  manager.start_level(5);
  EXPECT_EQ(manager.get_level_info().score, 0);
  EXPECT_EQ(manager.get_level_info().question, 1);
  EXPECT_EQ(manager.get_current_trial(), &manager.trials().front());
}

TEST(LevelManager, LastLevelAndNextLevel) {
  LevelManager manager(std::make_unique<Mt19937Random>(3u));
  manager.start_level(18);
  EXPECT_FALSE(manager.is_last_level());
  const std::string first_prompt = manager.trials().front().prompt;
  manager.next_level();
  EXPECT_EQ(manager.current_level(), 19);
  EXPECT_TRUE(manager.is_last_level());
  EXPECT_EQ(manager.trials().front().prompt, first_prompt) << "next_level makes no trials";
  EXPECT_EQ(manager.get_level_info().level, 20);
}

// A trial put in place of the one asked is the one checked; the level goes on where it was.
TEST(LevelManager, ReplacedTrialIsTheOneAsked) {
  LevelManager manager(std::make_unique<Mt19937Random>(5u));
  manager.replace_current_trial({TrialKind::kCheaper, "?", "b", {"a", "b", "c", "d"}, 1});
  EXPECT_EQ(manager.get_current_trial(), nullptr) << "nothing to replace before the first level";

  manager.start_level(0);
  EXPECT_TRUE(manager.check_answer(manager.get_current_trial()->correct_index));
  manager.next_trial();
  manager.replace_current_trial({TrialKind::kGap, "두부와 사과", "배", {"두부", "사과", "배", "감"}, 2});
  EXPECT_EQ(manager.get_current_trial()->prompt, "두부와 사과");
  EXPECT_EQ(manager.get_current_trial(), &manager.trials()[1]);
  EXPECT_FALSE(manager.check_answer(1));
  EXPECT_TRUE(manager.check_answer(2));
  const LevelInfo info = manager.get_level_info();
  EXPECT_EQ(info.question, 2);
  EXPECT_EQ(info.score, 2);
}

TEST(LevelManager, DrawsEachKindRightBeforeItsTrial) {
  // Level 18 alternates bundle (kind 1) and unit (kind 0) trials from the worked examples.
  const auto bundle = draws({{1, 4, 1, 0, 9, 2}, keep_order(4)});
  const auto unit = draws({{0, 2, 3, 0, 1, 1, 4}, keep_order(4)});
  auto rng = std::make_unique<ScriptedRandom>(draws({bundle, unit, bundle, unit, bundle}));
  const ScriptedRandom& script = *rng;
  LevelManager manager(std::move(rng));
  manager.start_level(17);
  EXPECT_TRUE(script.exhausted());
  for (size_t i = 0; i < manager.trials().size(); ++i) {
    EXPECT_EQ(manager.trials()[i].answer, i % 2 == 0 ? "4모 묶음 사기 (7,500원)" : "사과 2개에 8,000원") << i;
  }
}

}  // namespace
}  // namespace boralmi

namespace boralmi {
namespace {

// The adaptive order's rule: a round's right answers of five move the level.
TEST(AdaptiveLevels, NextLevelFollowsTheRoundsScoreWithinTheTable) {
  struct Case {
    const char* name;
    int level_index;
    int score;
    int next;
  };
  const Case cases[] = {
      {"all five: up", 6, 5, 7},
      {"four: the same again", 6, 4, 6},
      {"three: down", 6, 3, 5},
      {"two: two down", 6, 2, 4},
      {"none: two down", 6, 0, 4},
      {"two at the second level: the first", 1, 2, 0},
      {"all five at the last level: the last again", TOTAL_LEVELS - 1, 5, TOTAL_LEVELS - 1},
      {"four at the last level", TOTAL_LEVELS - 1, 4, TOTAL_LEVELS - 1},
      {"three at the last level: down", TOTAL_LEVELS - 1, 3, TOTAL_LEVELS - 2},
      {"two at the first level: the first again", 0, 2, 0},
      {"all five at the first level: up", 0, 5, 1},
      {"four at the first level", 0, 4, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(next_adaptive_level(c.level_index, c.score), c.next) << c.name;
  }
}

TEST(AdaptiveLevels, StartIsOneBelowTheHighestRoundWithFourRight) {
  struct Case {
    const char* name;
    std::vector<PlayedRound> rounds;
    int start;  // 0-based
  };
  const Case cases[] = {
      {"a new player", {}, 0},
      {"no round of four", {{.level = 9, .right = 3, .asked = 5}, {.level = 8, .right = 2, .asked = 5}}, 0},
      {"the highest of four or five",
       {{.level = 5, .right = 5, .asked = 5},
        {.level = 8, .right = 4, .asked = 5},
        {.level = 9, .right = 3, .asked = 5},
        {.level = 7, .right = 5, .asked = 5}},
       6},
      {"a round left after four right answers counts", {{.level = 12, .right = 4, .asked = 4}}, 10},
      {"four at the first level: the first", {{.level = 1, .right = 4, .asked = 5}}, 0},
      {"four at the last level: one below it", {{.level = 20, .right = 4, .asked = 5}}, 18},
  };
  for (const Case& c : cases) EXPECT_EQ(adaptive_start_level(c.rounds), c.start) << c.name;
}

}  // namespace
}  // namespace boralmi
