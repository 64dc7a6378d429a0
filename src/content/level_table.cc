#include "content/level_table.h"

#include <algorithm>
#include <climits>
#include <string>

namespace boralmi {

namespace {

struct LevelRow {
  int last_index;  // the row serves every level index up to this one
  std::vector<TrialKind> kinds;
  int low, high, step, min_gap;
};

const std::vector<LevelRow>& level_rows() {
  using enum TrialKind;
  static const std::vector<LevelRow> rows{
      {5, {kCheaper}, 1000, 20000, 1000, 2000},
      {11, {kCheaper, kGap}, 1000, 30000, 500, 500},
      {16, {kGap, kUnit}, 1000, 20000, 500, 500},
      {INT_MAX, {kUnit, kBundle}, 1000, 20000, 100, 100},
  };
  return rows;
}

}  // namespace

std::string_view kind_name(TrialKind kind) {
  for (const TrialKindText& row : TRIAL_KINDS) {
    if (row.kind == kind) return row.name;
  }
  return {};
}

std::vector<ColumnLevel> trial_kind_levels() {
  std::vector<ColumnLevel> levels;
  for (const TrialKindText& row : TRIAL_KINDS) {
    levels.push_back({std::string(row.name),
                      std::string(row.description) + " (on screen: " + std::string(row.label) + ")"});
  }
  return levels;
}

LevelConfig get_level_config(int level_index) {
  const auto& rows = level_rows();
  const auto row = std::find_if(rows.begin(), rows.end(),
                                [level_index](const LevelRow& r) { return level_index <= r.last_index; });
  return {row->kinds, row->low, row->high, row->step, row->min_gap};
}

}  // namespace boralmi
