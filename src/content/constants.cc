#include "content/constants.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <ostream>
#include <string>

namespace boralmi {
namespace {

struct LevelRow {
  int last_index;  // the row serves every level index up to this one
  std::vector<TrialKind> kinds;
  int low, high, step, min_gap;
  double unit_closeness, bundle_closeness;
};

// The pack kinds' closeness is the median that their earlier draws gave (one
// piece at half a price of the row plus a step, the other one or two steps
// off; a bundle one to four steps off the single price), kept as each level's
// difficulty when the prices a piece came to follow the goods.
const std::vector<LevelRow>& level_rows() {
  using enum TrialKind;
  static const std::vector<LevelRow> rows{
      {5, {kCheaper}, 1000, 20000, 1000, 2000, 0, 0},
      {11, {kCheaper, kGap}, 1000, 30000, 500, 500, 0, 0},
      {16, {kGap, kUnit}, 1000, 20000, 500, 500, 0.138, 0},
      {INT_MAX, {kUnit, kBundle}, 1000, 20000, 100, 100, 0.0285, 0.0109},
  };
  return rows;
}

}  // namespace

std::string_view state_name(GameState state) {
  for (const StateName& row : GAME_STATES) {
    if (row.state == state) return row.name;
  }
  return {};
}

ScreenConfig make_screen_config(int width, int height) {
  // Whole parts of the products, as double arithmetic gives them. A screen
  // wider than tall always takes its height.
  const int basis = std::min(height, width * 5 / 4);
  const auto scaled = [basis](double factor) { return static_cast<int>(basis * factor); };
  return {width, height, std::max(52, scaled(0.075)), std::max(38, scaled(0.055)),
          std::max(28, scaled(0.038))};
}

std::pair<int, int> screen_size_for_desktop(int desktop_w, int desktop_h) {
  return {std::min(1440, std::max(1100, desktop_w - 60)), std::min(900, std::max(740, desktop_h - 90))};
}

int top_bar_height(int width, int height) {
  if (height <= width) return 96;
  // A phone's upright screen is the tallest, and its page shows the bar's
  // texts at their smallest: three lines over the button that reads the
  // question again need the room.
  return height >= 1200 ? 210 : 170;
}

std::pair<int, int> screen_size_for_viewport(double viewport_w, double viewport_h) {
  constexpr std::pair<int, int> kLandscape{1440, 900};
  constexpr int kUprightWidth = 720;
  // NaN and infinities fail these comparisons too.
  if (!(viewport_w > 0 && viewport_h > 0 && viewport_w < 1e6 && viewport_h < 1e6)) return kLandscape;
  if (viewport_h > viewport_w) {
    const double height = kUprightWidth * viewport_h / viewport_w;
    return {kUprightWidth, static_cast<int>(std::clamp(height, 900.0, 1600.0))};
  }
  if (viewport_w >= 2 * viewport_h) {
    const double height = kLandscape.first * viewport_h / viewport_w;
    return {kLandscape.first, static_cast<int>(std::clamp(height, 600.0, 720.0))};
  }
  return kLandscape;
}

std::pair<int, int> get_optimal_screen_size(Media& media, std::ostream& err) {
  constexpr std::pair<int, int> kFallback{1440, 900};
  std::string why;
  try {
    media.init();
    if (const auto desktop = media.desktop_size())
      return screen_size_for_desktop(desktop->first, desktop->second);
    why = "the desktop reports no display mode";
  } catch (const std::exception& failure) {
    why = failure.what();
  } catch (...) {
    why = "unknown failure";
  }
  err << "boralmi: cannot read the desktop size (" << why << "); the screen is 1440 x 900\n";
  return kFallback;
}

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
  return {row->kinds,           row->low, row->high, row->step, row->min_gap, row->unit_closeness,
          row->bundle_closeness};
}

}  // namespace boralmi
