#include "content/level_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace boralmi {
namespace {

TEST(LevelConfig, RowsChangeAtTheirBoundaries) {
  using enum TrialKind;
  struct Case {
    int index;
    std::vector<TrialKind> kinds;
    int low, high, step, min_gap;
  };
  const Case cases[] = {
      {0, {kCheaper}, 1000, 20000, 1000, 2000},      {5, {kCheaper}, 1000, 20000, 1000, 2000},
      {6, {kCheaper, kGap}, 1000, 30000, 500, 500},  {11, {kCheaper, kGap}, 1000, 30000, 500, 500},
      {12, {kGap, kUnit}, 1000, 20000, 500, 500},    {16, {kGap, kUnit}, 1000, 20000, 500, 500},
      {17, {kUnit, kBundle}, 1000, 20000, 100, 100}, {19, {kUnit, kBundle}, 1000, 20000, 100, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    const LevelConfig got = get_level_config(c.index);
    EXPECT_EQ(got.kinds, c.kinds);
    EXPECT_EQ(got.low, c.low);
    EXPECT_EQ(got.high, c.high);
    EXPECT_EQ(got.step, c.step);
    EXPECT_EQ(got.min_gap, c.min_gap);
  }
}

// Every kind once, with its own name and label; the log's column description names them all.
TEST(TrialKinds, EachOnceWithItsOwnNameAndLabel) {
  EXPECT_EQ(kind_name(TrialKind::kBundle), "bundle");
  std::set<std::string_view> kind_names, kind_labels;
  const std::vector<ColumnLevel> levels = trial_kind_levels();
  ASSERT_EQ(levels.size(), TRIAL_KINDS.size());
  for (size_t i = 0; i < TRIAL_KINDS.size(); ++i) {
    const TrialKindText& row = TRIAL_KINDS[i];
    EXPECT_EQ(static_cast<size_t>(row.kind), i) << row.name;
    EXPECT_EQ(kind_name(row.kind), row.name);
    EXPECT_EQ(TRIAL_KIND_NAMES[i], row.name);
    EXPECT_EQ(levels[i].value, row.name);
    EXPECT_NE(levels[i].description.find(row.label), std::string::npos) << levels[i].description;
    kind_names.insert(row.name);
    kind_labels.insert(row.label);
  }
  EXPECT_EQ(kind_names.size(), TRIAL_KINDS.size());
  EXPECT_EQ(kind_labels.size(), TRIAL_KINDS.size());
  EXPECT_EQ(TRIAL_KINDS[1].label, "값 차이");
}

}  // namespace
}  // namespace boralmi
