#include "content/goods.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "content/constants.h"
#include "content/korean.h"
#include "content/levels.h"

namespace boralmi {
namespace {

// Every row is whole: a name, a counter, an ordered positive price range, a
// buying habit, a cap that holds one unit at its dearest and the most units
// at their cheapest, and the sources of the range and the cap; each unit is
// named once, and every phrase the questions build from it takes a particle
// in one definite form.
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
    EXPECT_GE(good.cap, good.high);
    EXPECT_GE(good.cap, good.most * good.low);
    EXPECT_TRUE(good.source == "estimate" || good.source.starts_with("estimate, from ") ||
                good.source.starts_with("survey (aT/KAMIS or KCA)"))
        << good.source;
    EXPECT_TRUE(good.cap_source == "estimate" || good.cap_source.starts_with("estimate: "))
        << good.cap_source;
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

// The phrases of a good with a size (a measure, or a count of pieces that a
// unit holds), and the choice of goods by price, count and name.
TEST(Goods, PhrasesAndChoiceByPrice) {
  const Good rice{"쌀", "10kg", "포대", 27000, 38000, 2, 70000, "estimate", "estimate"};
  EXPECT_EQ(unit_phrase(rice), "쌀 10kg 한 포대");
  EXPECT_EQ(count_phrase(rice, 2), "쌀 10kg 2포대");
  EXPECT_EQ(bought_phrase(rice), "쌀 10kg짜리");
  const Good apples{"사과", "10개", "봉지", 18000, 35000, 1, 35000, "estimate", "estimate"};
  EXPECT_EQ(unit_phrase(apples), "사과 10개들이 한 봉지");
  EXPECT_EQ(count_phrase(apples, 2), "사과 10개들이 2봉지");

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

// Every price and pair of prices a level's two-good kinds draw leaves at
// least two first goods, each with another good at the second price, so no
// question falls back on a good that cannot cost what it shows.
TEST(Goods, EveryPriceALevelDrawsHasGoodsToChooseFrom) {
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
        case TrialKind::kBundle:
          break;  // PackQuestions below
      }
    }
  }
}

// Every shape a level draws for a pack kind leaves at least five goods to
// choose from, and every pair of totals that a good is offered at keeps the
// market's rules: whole hundreds (the level's step where it is larger), each
// price a piece inside the good's range, the two prices a piece as far apart
// as the shape asks and never 1.5 times, a unit question's larger pack dearer
// in total, no total above the good's cap and no more pieces than a shopper
// buys of it at once.
TEST(Goods, PackQuestions) {
  for (int level = 0; level < TOTAL_LEVELS; ++level) {
    const LevelConfig c = get_level_config(level);
    for (TrialKind kind : c.kinds) {
      const std::vector<PackShape> shapes = pack_shapes(kind, c);
      if (kind != TrialKind::kUnit && kind != TrialKind::kBundle) continue;
      EXPECT_EQ(shapes.size(), kind == TrialKind::kUnit ? 80u : 16u) << "level index " << level;
      for (const PackShape& shape : shapes) {
        SCOPED_TRACE("level index " + std::to_string(level) + ", " + std::string(kind_name(kind)) + " " +
                     std::to_string(shape.count_a) + "/" + std::to_string(shape.count_b) +
                     (shape.second_cheaper ? ", second cheaper" : ", first cheaper") + ", closeness from " +
                     std::to_string(shape.closeness_from));
        int carried_by = 0;
        for (const Good& good : GOODS) {
          const std::vector<PackTotals> offers = pack_totals(good, shape);
          carried_by += !offers.empty();
          for (const auto& [a, b] : offers) {
            SCOPED_TRACE(unit_phrase(good) + ": " + std::to_string(a) + " " + std::to_string(b));
            EXPECT_LE(shape.count_b, good.most);
            EXPECT_EQ(a % std::max(100, c.step), 0);
            EXPECT_EQ(b % std::max(100, c.step), 0);
            EXPECT_LE(std::max(a, b), good.cap);
            const double piece_a = static_cast<double>(a) / shape.count_a;
            const double piece_b = static_cast<double>(b) / shape.count_b;
            for (double piece : {piece_a, piece_b}) {
              EXPECT_GE(piece, good.low);
              EXPECT_LE(piece, good.high);
            }
            if (kind == TrialKind::kUnit) {
              EXPECT_EQ(a % shape.count_a, 0);
              EXPECT_EQ(b % shape.count_b, 0);
              EXPECT_GT(b, a) << "the larger pack dearer in total";
            }
            EXPECT_EQ(piece_b < piece_a, shape.second_cheaper);
            const double apart = std::abs(piece_a - piece_b) / std::min(piece_a, piece_b);
            EXPECT_GE(apart, shape.closeness_from - 1e-12);
            EXPECT_LT(apart, shape.closeness_to);
            EXPECT_LT(apart, 0.5);
          }
        }
        EXPECT_GE(carried_by, 5);
      }
    }
  }
}

}  // namespace
}  // namespace boralmi
