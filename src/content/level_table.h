// The kinds of trial and the level table: which kinds each of the levels asks
// and how hard its prices are.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "shared/log_columns.h"

namespace boralmi {

// The four kinds of trial: which good is cheaper, how large the price gap is,
// which pack is cheaper per piece, singles or a bundle.
enum class TrialKind { kCheaper, kGap, kUnit, kBundle };

// Each kind's name in the answers log, its label on the progress screen, and
// what it asks, in English, for the log's column description.
struct TrialKindText {
  TrialKind kind;
  std::string_view name;
  std::string_view label;
  std::string_view description;
};

inline constexpr std::array<TrialKindText, 4> TRIAL_KINDS{{
    {TrialKind::kCheaper, "cheaper", "싼 쪽 고르기", "Which of two goods is cheaper"},
    {TrialKind::kGap, "gap", "값 차이", "How large the difference between two prices is"},
    {TrialKind::kUnit, "unit", "한 개 값", "Which of two packs of one good is cheaper per piece"},
    {TrialKind::kBundle, "bundle", "묶음", "Whether single pieces or a bundle is cheaper"},
}};

// The kind names in table order, as the progress figures take them.
inline constexpr std::array<std::string_view, TRIAL_KINDS.size()> TRIAL_KIND_NAMES = [] {
  std::array<std::string_view, TRIAL_KINDS.size()> names{};
  for (size_t i = 0; i < TRIAL_KINDS.size(); ++i) names[i] = TRIAL_KINDS[i].name;
  return names;
}();

std::string_view kind_name(TrialKind kind);

// The values of the answers log's `kind` column with their meaning (English,
// then the Korean label), for the log's column description.
std::vector<ColumnLevel> trial_kind_levels();

// The difficulty of one level. Prices (won) are drawn as multiples of `step`
// from `low` to `high`; `min_gap` is the smallest price difference of the
// cheaper and gap kinds.
struct LevelConfig {
  std::vector<TrialKind> kinds;
  int low;
  int high;
  int step;
  int min_gap;
};

// The configuration of a 0-based level index; indices past the table get its
// last row.
LevelConfig get_level_config(int level_index);

}  // namespace boralmi
