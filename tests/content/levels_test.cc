#include "content/levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>

#include "content/korean.h"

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
  for (const auto& [value, text] : cases) EXPECT_EQ(won(value), text);
}

TEST(Price, DrawsOneMultipleOfStepWithBoundsRoundedDown) {
  ScriptedRandom rng({3, 20, 10});
  EXPECT_EQ(price(rng, 1000, 20000, 1000), 3000);
  EXPECT_EQ(price(rng, 1000, 20000, 1000), 20000);
  // Bounds that are not multiples: k runs from 1050 / 100 = 10 to 2099 / 100 = 20.
  EXPECT_EQ(price(rng, 1050, 2099, 100), 1000);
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

// GOODS indices used below: 0 배추, 1 무, 4 사과, 5 배, 8 두부, 17 국수, 18 라면, 22 휴지.
TEST(TrialExamples, Cheaper) {
  // Level 3: 사과 3,000, d 5,000; the 28 other goods and the options keep their order.
  const auto script = draws({{4, 4, 3, 5}, keep_order(28), keep_order(4)});
  const Example examples[] = {
      {"no swap",
       cheaper_trial,
       2,
       script,
       {0.5},
       "사과는 3,000원, 배는 8,000원입니다.\n어느 것이 더 쌀까요?",
       {"사과", "배", "배추", "무"},
       0},
      {"swap",
       cheaper_trial,
       2,
       script,
       {0.49},
       "배는 8,000원, 사과는 3,000원입니다.\n어느 것이 더 쌀까요?",
       {"배", "사과", "배추", "무"},
       1},
  };
  for (const Example& e : examples) expect_example(e);
}

TEST(TrialExamples, GapWithShuffledOptions) {
  // Level 9: 라면 4,500, 국수 5,500. Ticket 4 of 1 + 5 puts the gap of 1,000 second
  // smallest (500 to 2,000); the shuffle then moves it from second to last.
  expect_example({"gap",
                  gap_trial,
                  8,
                  draws({{18, 17, 9, 2, 4}, {1, 2, 0}}),
                  {},
                  "라면은 4,500원, 국수는 5,500원입니다.\n값이 얼마나 차이 날까요?",
                  {"2,000원", "500원", "1,500원", "1,000원"},
                  3});
}

TEST(TrialExamples, Unit) {
  const std::string same = "두 쪽 값이 같다", unknown = "알 수 없다";
  // A rejected attempt at level 15: unit price A 1,000 and j = -2 leave B at 0.
  const std::vector<int> rejected{2, 1, 2, 0};
  std::vector<int> all_rejected{0};
  for (int i = 0; i < 60; ++i) all_rejected.insert(all_rejected.end(), rejected.begin(), rejected.end());
  all_rejected.insert(all_rejected.end(), {3, 2, 1});

  const Example examples[] = {
      {"level 15",
       unit_trial,
       14,
       draws({{22, 3, 2, 8, 1}, keep_order(4)}),
       {},
       "휴지 3개에 7,500원\n휴지 5개에 10,000원\n한 개 값이 더 싼 쪽은?",
       {"휴지 3개에 7,500원", "휴지 5개에 10,000원", same, unknown},
       1},
      {"level 15 after one rejected attempt",
       unit_trial,
       14,
       draws({{22}, rejected, {3, 2, 8, 1}, keep_order(4)}),
       {},
       "휴지 3개에 7,500원\n휴지 5개에 10,000원\n한 개 값이 더 싼 쪽은?",
       {"휴지 3개에 7,500원", "휴지 5개에 10,000원", same, unknown},
       1},
      {"level 19",
       unit_trial,
       18,
       draws({{18, 2, 3, 18, 2}, keep_order(4)}),
       {},
       "라면 2개에 2,000원\n라면 5개에 5,500원\n한 개 값이 더 싼 쪽은?",
       {"라면 2개에 2,000원", "라면 5개에 5,500원", same, unknown},
       0},
      {"60 rejected attempts",
       unit_trial,
       14,
       all_rejected,
       {},
       "배추 3개에 3,000원\n배추 5개에 4,500원\n한 개 값이 더 싼 쪽은?",
       {"배추 3개에 3,000원", "배추 5개에 4,500원", same, unknown},
       1},
  };
  for (const Example& e : examples) expect_example(e);
}

TEST(TrialExamples, Bundle) {
  // Level 18: 두부, drawn price 3,000 (1,600 a piece), 4 pieces, sign -1, offset 300.
  expect_example({"bundle",
                  bundle_trial,
                  17,
                  draws({{8, 30, 4, 0, 3}, keep_order(4)}),
                  {},
                  "두부를 4개 사려고 합니다.\n낱개로 4개 사기 (1,600원씩)\n"
                  "4개 묶음 사기 (6,100원)\n어느 쪽이 더 쌀까요?",
                  {"낱개로 4개 사기 (1,600원씩)", "4개 묶음 사기 (6,100원)", "두 쪽 값이 같다", "알 수 없다"},
                  1});
}

// The rank draw: a gap of k steps draws one ticket from 1 to the sum of the
// first min(k, 4) weights 1, 5, 15, 35, and the four amounts are consecutive
// steps with the gap at the ticket's rank.
TEST(GapTrial, TicketPlacesTheGapAmongFourConsecutiveAmounts) {
  struct Case {
    int gap, ticket;
    std::vector<int> options;  // ascending
  };
  const Case cases[] = {
      {500, 1, {500, 1000, 1500, 2000}},    // one step: only the smallest
      {1000, 1, {1000, 1500, 2000, 2500}},  // two steps: 1 smallest, 2 to 6 second
      {1000, 6, {500, 1000, 1500, 2000}},   {1500, 6, {1000, 1500, 2000, 2500}},
      {1500, 21, {500, 1000, 1500, 2000}},  {2000, 7, {1000, 1500, 2000, 2500}},
      {2000, 22, {500, 1000, 1500, 2000}},  {2500, 1, {2500, 3000, 3500, 4000}},
      {2500, 21, {1500, 2000, 2500, 3000}}, {2500, 56, {1000, 1500, 2000, 2500}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.gap) + " ticket " + std::to_string(c.ticket));
    ScriptedRandom rng(draws({{0, 0, 2, c.gap / 500, c.ticket}, keep_order(4)}));
    const Trial trial = gap_trial(rng, get_level_config(8));
    std::vector<int> got;
    for (const auto& option : trial.options) got.push_back(amount(option));
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.options);
    EXPECT_EQ(amount(trial.answer), c.gap);
    EXPECT_TRUE(rng.exhausted());
  }
  // A ticket past a gap's allowed ranks is never asked for: the amounts below stay positive.
  for (const auto& [gap, ticket] : {std::pair{500, 2}, {1000, 7}, {1500, 22}, {2500, 57}}) {
    ScriptedRandom rng(draws({{0, 0, 2, gap / 500, ticket}, keep_order(4)}));
    EXPECT_THROW(gap_trial(rng, get_level_config(8)), std::logic_error) << gap << " ticket " << ticket;
  }
}

// Over the levels that ask gap trials, the right amount is the smallest, the
// second, the third or the largest of the four equally often, so its place
// among the amounts tells nothing.
TEST(GapTrial, RightAmountTakesEveryRankEvenly) {
  constexpr uint32_t kSeed = 20250611;
  constexpr int kTrialsPerLevel = 2000;
  SCOPED_TRACE("seed " + std::to_string(kSeed));
  Mt19937Random rng(kSeed);
  std::array<int, 4> by_rank{};
  int total = 0;
  for (int level = 6; level <= 16; ++level) {
    const LevelConfig config = get_level_config(level);
    for (int i = 0; i < kTrialsPerLevel; ++i, ++total) {
      const Trial trial = gap_trial(rng, config);
      const int answer = amount(trial.answer);
      const auto below = std::count_if(trial.options.begin(), trial.options.end(),
                                       [answer](const std::string& o) { return amount(o) < answer; });
      ++by_rank.at(static_cast<size_t>(below));
    }
  }
  for (size_t rank = 0; rank < by_rank.size(); ++rank) {
    const double share = 100.0 * by_rank[rank] / total;
    EXPECT_GT(by_rank[rank], 0) << "rank " << rank + 1;
    EXPECT_NEAR(share, 25.0, 3.0) << "rank " << rank + 1 << " in percent";
  }
}

// The texts between the given pieces of `line`, in order; the first piece
// must open the line and the last must close it.
std::optional<std::vector<std::string>> split_at(const std::string& line,
                                                 const std::vector<std::string>& pieces) {
  if (!line.starts_with(pieces.front()) || !line.ends_with(pieces.back())) return std::nullopt;
  std::vector<std::string> fields;
  size_t pos = pieces.front().size();
  for (size_t k = 1; k < pieces.size(); ++k) {
    const size_t at = k + 1 == pieces.size() ? line.size() - pieces[k].size() : line.find(pieces[k], pos);
    if (at == std::string::npos || at <= pos) return std::nullopt;
    fields.push_back(line.substr(pos, at - pos));
    pos = at + pieces[k].size();
  }
  return fields;
}

// A good's name from its name with 은 or 는 behind it, checking the particle.
std::string without_topic(const std::string& with_particle) {
  const std::string name = with_particle.substr(0, with_particle.size() - std::string("는").size());
  EXPECT_EQ(with_particle, attach(name, particle::TOPIC));
  return name;
}

// The kind of a trial, told by the last line of its prompt.
TrialKind kind_of(const Trial& trial) {
  const std::string last = lines_of(trial.prompt).back();
  if (last == "어느 것이 더 쌀까요?") return TrialKind::kCheaper;
  if (last == "값이 얼마나 차이 날까요?") return TrialKind::kGap;
  if (last == "한 개 값이 더 싼 쪽은?") return TrialKind::kUnit;
  EXPECT_EQ(last, "어느 쪽이 더 쌀까요?");
  return TrialKind::kBundle;
}

struct Tally {
  std::array<int, 4> answer_at{};
  int cheaper_first = 0;
  int count = 0;
};

// Checks the rules every trial of its kind keeps, and tallies where the answer stands.
void check_trial(const Trial& t, TrialKind kind, const LevelConfig& config, Tally& tally) {
  ASSERT_EQ(t.options.size(), 4u);
  ASSERT_GE(t.correct_index, 0);
  ASSERT_LT(t.correct_index, 4);
  EXPECT_EQ(t.options[static_cast<size_t>(t.correct_index)], t.answer);
  EXPECT_EQ(std::set<std::string>(t.options.begin(), t.options.end()).size(), 4u);
  ++tally.answer_at[static_cast<size_t>(t.correct_index)];
  ++tally.count;

  const auto lines = lines_of(t.prompt);
  switch (kind) {
    case TrialKind::kCheaper:
    case TrialKind::kGap: {
      ASSERT_EQ(lines.size(), 2u);
      const auto f = split_at(lines[0], {"", " ", ", ", " ", "입니다."});
      ASSERT_TRUE(f) << lines[0];
      const std::string first = without_topic((*f)[0]), second = without_topic((*f)[2]);
      const int p1 = amount((*f)[1]), p2 = amount((*f)[3]);
      const int gap = std::abs(p2 - p1);
      const int widest = (kind == TrialKind::kCheaper ? 4 : 5) * config.min_gap;
      EXPECT_GE(gap, config.min_gap);
      EXPECT_LE(gap, widest);
      EXPECT_EQ(gap % config.step, 0);
      EXPECT_EQ(std::min(p1, p2) % config.step, 0);
      if (kind == TrialKind::kGap) {
        EXPECT_LT(p1, p2) << "the first-named good is the cheaper";
        EXPECT_EQ(amount(t.answer), gap);
        std::vector<int> amounts;
        for (const auto& option : t.options) amounts.push_back(amount(option));
        std::sort(amounts.begin(), amounts.end());
        EXPECT_GT(amounts[0], 0);
        for (size_t i = 1; i < amounts.size(); ++i) EXPECT_EQ(amounts[i] - amounts[i - 1], config.step);
        break;
      }
      EXPECT_EQ(t.answer, p1 < p2 ? first : second);
      if (p1 < p2) ++tally.cheaper_first;
      const auto& o = t.options;
      EXPECT_EQ(std::count(o.begin(), o.end(), first) + std::count(o.begin(), o.end(), second), 2);
      for (const auto& name : o) {
        EXPECT_NE(std::find(GOODS.begin(), GOODS.end(), name), GOODS.end()) << name;
      }
      break;
    }
    case TrialKind::kUnit: {
      ASSERT_EQ(lines.size(), 3u);
      const std::vector<std::string> pack{"", " ", "개에 ", ""};
      const auto a = split_at(lines[0], pack), b = split_at(lines[1], pack);
      ASSERT_TRUE(a) << lines[0];
      ASSERT_TRUE(b) << lines[1];
      EXPECT_EQ((*a)[0], (*b)[0]) << "one good in both packs";
      const int count_a = std::stoi((*a)[1]), count_b = std::stoi((*b)[1]);
      EXPECT_GE(count_a, 2);
      EXPECT_LE(count_a, 6);
      EXPECT_GE(count_b - count_a, 1);
      EXPECT_LE(count_b - count_a, 4);
      // Compare total / count without division.
      const long per_a = long{amount((*a)[2])} * count_b, per_b = long{amount((*b)[2])} * count_a;
      EXPECT_NE(per_a, per_b);
      EXPECT_EQ(t.answer, per_a < per_b ? lines[0] : lines[1]);
      break;
    }
    case TrialKind::kBundle: {
      ASSERT_EQ(lines.size(), 4u);
      const auto intro = split_at(lines[0], {"", " ", "개 사려고 합니다."});
      const auto singles = split_at(lines[1], {"낱개로 ", "개 사기 (", "씩)"});
      const auto bundle = split_at(lines[2], {"", "개 묶음 사기 (", ")"});
      ASSERT_TRUE(intro) << lines[0];
      ASSERT_TRUE(singles) << lines[1];
      ASSERT_TRUE(bundle) << lines[2];
      const std::string good = (*intro)[0].substr(0, (*intro)[0].size() - std::string("를").size());
      EXPECT_NE(std::find(GOODS.begin(), GOODS.end(), good), GOODS.end()) << lines[0];
      EXPECT_EQ((*intro)[0], attach(good, particle::OBJECT));
      const int count = std::stoi((*intro)[1]);
      EXPECT_EQ(std::stoi((*singles)[0]), count);
      EXPECT_EQ(std::stoi((*bundle)[0]), count);
      const int single_total = amount((*singles)[1]) * count, bundle_total = amount((*bundle)[1]);
      const int diff = std::abs(bundle_total - single_total);
      EXPECT_GE(diff, config.step);
      EXPECT_LE(diff, 4 * config.step);
      EXPECT_EQ(diff % config.step, 0);
      EXPECT_EQ(t.answer, single_total < bundle_total ? lines[1] : lines[2]);
      break;
    }
  }
}

// Many seeded levels: each level asks only its own kinds, every trial keeps
// its rules, and the right option stands at each position about a quarter of
// the time.
TEST(LevelTrials, KeepTheirRulesAndSpreadTheAnswerEvenly) {
  constexpr uint32_t kSeed = 20250611;
  constexpr int kStartsPerLevel = 120;
  SCOPED_TRACE("seed " + std::to_string(kSeed));
  std::map<TrialKind, Tally> tallies;
  for (int level = 0; level < TOTAL_LEVELS; ++level) {
    SCOPED_TRACE("level index " + std::to_string(level));
    const LevelConfig config = get_level_config(level);
    LevelManager manager(std::make_unique<Mt19937Random>(kSeed + static_cast<uint32_t>(level)));
    std::set<TrialKind> seen;
    for (int start = 0; start < kStartsPerLevel; ++start) {
      manager.start_level(level);
      ASSERT_EQ(manager.trials().size(), size_t{TRIALS_PER_LEVEL});
      for (const Trial& trial : manager.trials()) {
        const TrialKind kind = kind_of(trial);
        EXPECT_EQ(kind_name(trial.kind), kind_name(kind))
            << "the kind recorded is the kind asked: " << trial.prompt;
        ASSERT_NE(std::find(config.kinds.begin(), config.kinds.end(), kind), config.kinds.end())
            << kind_name(kind) << ": " << trial.prompt;
        seen.insert(kind);
        check_trial(trial, kind, config, tallies[kind]);
        if (testing::Test::HasFatalFailure()) return;
      }
    }
    EXPECT_EQ(seen.size(), config.kinds.size()) << "every kind of the level is asked";
  }
  for (const auto& [kind, tally] : tallies) {
    SCOPED_TRACE(kind_name(kind));
    const double quarter = tally.count / 4.0;
    for (int at : tally.answer_at) EXPECT_NEAR(at, quarter, 0.15 * quarter);
    if (kind == TrialKind::kCheaper) {
      EXPECT_NEAR(tally.cheaper_first, tally.count / 2.0, 0.1 * tally.count / 2.0);
    }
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
  const auto bundle = draws({{1, 8, 30, 4, 0, 3}, keep_order(4)});
  const auto unit = draws({{0, 18, 2, 3, 18, 2}, keep_order(4)});
  auto rng = std::make_unique<ScriptedRandom>(draws({bundle, unit, bundle, unit, bundle}));
  const ScriptedRandom& script = *rng;
  LevelManager manager(std::move(rng));
  manager.start_level(17);
  EXPECT_TRUE(script.exhausted());
  for (size_t i = 0; i < manager.trials().size(); ++i) {
    EXPECT_EQ(manager.trials()[i].answer, i % 2 == 0 ? "4개 묶음 사기 (6,100원)" : "라면 2개에 2,000원") << i;
  }
}

}  // namespace
}  // namespace boralmi
