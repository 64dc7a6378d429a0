#include "content/goods.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "content/constants.h"
#include "content/korean.h"

namespace boralmi {
namespace {

// Every row is whole: a name, a counter, an ordered positive price range, a
// buying habit and a source; each unit is named once, and every phrase the
// questions build from it takes a particle in one definite form.
TEST(Goods, EveryRowIsWholeAndNamedOnce) {
  std::set<std::string> units;
  for (const Good& good : GOODS) {
    const std::string unit = unit_phrase(good);
    SCOPED_TRACE(unit);
    EXPECT_FALSE(good.name.empty());
    EXPECT_FALSE(good.counter.empty());
    EXPECT_GT(good.low, 0);
    EXPECT_LT(good.low, good.high);
    EXPECT_GE(good.most, 1);
    EXPECT_TRUE(good.source == "estimate" || good.source.starts_with("estimate, from ") ||
                good.source.starts_with("survey (aT/KAMIS or KCA)"))
        << good.source;
    EXPECT_TRUE(units.insert(unit).second) << "named twice";
    for (const std::string& phrase :
         {attach(unit, particle::TOPIC), attach(bought_phrase(good), particle::OBJECT)}) {
      EXPECT_EQ(phrase.find('('), std::string::npos) << phrase;
    }
  }
  EXPECT_EQ(unit_phrase(GOODS.front()), "배추 한 포기");
  EXPECT_EQ(count_phrase(GOODS.front(), 3), "배추 3포기");
  EXPECT_EQ(bought_phrase(GOODS.front()), "배추");
}

// The phrases of a good with a size, and the choice of goods by price, count and name.
TEST(Goods, PhrasesAndChoiceByPrice) {
  const Good rice{"쌀", "10kg", "포대", 27000, 38000, 2, "estimate"};
  EXPECT_EQ(unit_phrase(rice), "쌀 10kg 한 포대");
  EXPECT_EQ(count_phrase(rice, 2), "쌀 10kg 2포대");
  EXPECT_EQ(bought_phrase(rice), "쌀 10kg짜리");

  for (const Good* good : goods_at({1000, 500}, 10, "휴지")) {
    SCOPED_TRACE(unit_phrase(*good));
    EXPECT_LE(good->low, 500);
    EXPECT_GE(good->high, 1000);
    EXPECT_GE(good->most, 10);
    EXPECT_NE(good->name, "휴지");
  }
  EXPECT_EQ(goods_at({}, 0).size(), GOODS.size());
  EXPECT_TRUE(goods_at({100}).empty()) << "nothing sells at 100원";
}

// Every price, pair of prices and count a level can draw leaves at least two
// goods to choose from (for the two-good kinds: two first goods, each with
// another good at the second price), so no question falls back on a good
// that cannot cost what it shows.
TEST(Goods, EveryNumberALevelDrawsHasGoodsToChooseFrom) {
  const auto grid = [](int low, int high, int step) {
    std::vector<int> prices;
    for (int k = low / step; k <= high / step; ++k) prices.push_back(k * step);
    return prices;
  };
  for (int level = 0; level < TOTAL_LEVELS; ++level) {
    SCOPED_TRACE("level index " + std::to_string(level));
    const LevelConfig c = get_level_config(level);
    for (TrialKind kind : c.kinds) {
      switch (kind) {
        case TrialKind::kCheaper:
        case TrialKind::kGap: {
          const int widest = (kind == TrialKind::kCheaper ? 4 : 5) * c.min_gap;
          for (int low : grid(c.low, c.high, c.step)) {
            for (int gap : grid(c.min_gap, widest, c.step)) {
              // Either price may be named first.
              for (const auto& [first, second] : {std::pair{low, low + gap}, {low + gap, low}}) {
                const auto firsts = goods_at({first});
                EXPECT_GE(firsts.size(), 2u) << first;
                for (const Good* good : firsts) {
                  EXPECT_FALSE(goods_at({second}, 1, good->name).empty()) << good->name << " " << second;
                }
              }
            }
          }
          break;
        }
        case TrialKind::kUnit:
          for (int drawn : grid(c.low, c.high, c.step)) {
            const int a = drawn / 2 + c.step;
            for (int j : {-2, -1, 1, 2}) {
              const int b = a + j * c.step;
              if (b <= 0) continue;  // rejected; the trial draws again
              for (int count_b = 3; count_b <= 10; ++count_b) {
                EXPECT_GE(goods_at({a, b}, count_b).size(), 2u) << a << " " << b << " x" << count_b;
              }
            }
          }
          EXPECT_GE(goods_at({1000, 900}, 5).size(), 2u) << "the fixed packs";
          break;
        case TrialKind::kBundle:
          for (int drawn : grid(c.low, c.high, c.step)) {
            for (int count = 3; count <= 6; ++count) {
              EXPECT_GE(goods_at({drawn / 2 + c.step}, count).size(), 2u)
                  << drawn / 2 + c.step << " x" << count;
            }
          }
          break;
      }
    }
  }
}

}  // namespace
}  // namespace boralmi
