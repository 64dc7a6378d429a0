/*
 * Checks the fixed tables the game runs on and the functions that size its screen. The tables are
 * walked entry by entry, so a missing name, a duplicate or an entry out of step with its enum
 * fails here. Level settings and screen sizes are compared with worked cases placed at the edges
 * where the result changes. The viewport cases come from a JSON file shared with the browser's
 * tests, and each screen they lead to is passed on to make_screen_config to check its fonts.
 */
#include "content/constants.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace boralmi {
namespace {

TEST(GameStates, EveryStateHasANameOfItsOwn) {
  std::set<std::string_view> names;
  // Relies on the states being numbered from 0 without gaps and on kMoveGame being the last. A
  // state added after it would not be checked until this bound moves.
  for (int i = 0; i <= static_cast<int>(GameState::kMoveGame); ++i) {
    const std::string_view name = state_name(static_cast<GameState>(i));
    EXPECT_FALSE(name.empty()) << "state " << i << " has no name in GAME_STATES";
    EXPECT_TRUE(names.insert(name).second) << name << " names two states";
  }
}

TEST(LevelConfig, RowsChangeAtTheirBoundaries) {
  using enum TrialKind;
  struct Case {
    int index;
    std::vector<TrialKind> kinds;
    int low, high, step, min_gap;
  };
  // Each line holds the first and last index of one row: 0 to 5, 6 to 11, 12 to 16 and 17 to 19.
  // Moving a boundary by one breaks one of the pair.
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
    // A kind's number is its index in the table, so the rows must stay in the order of the enum.
    EXPECT_EQ(static_cast<size_t>(row.kind), i) << row.name;
    EXPECT_EQ(kind_name(row.kind), row.name);
    EXPECT_EQ(TRIAL_KIND_NAMES[i], row.name);
    EXPECT_EQ(levels[i].value, row.name);
    EXPECT_NE(levels[i].description.find(row.label), std::string::npos) << levels[i].description;
    kind_names.insert(row.name);
    kind_labels.insert(row.label);
  }
  // A set drops duplicates, so a repeated name or label makes it smaller than the table.
  EXPECT_EQ(kind_names.size(), TRIAL_KINDS.size());
  EXPECT_EQ(kind_labels.size(), TRIAL_KINDS.size());
  EXPECT_EQ(TRIAL_KINDS[1].label, "값 차이");
}

TEST(ScreenSize, ClampsDesktopSizeMinusMargins) {
  struct Case {
    int desktop_w, desktop_h, want_w, want_h;
  };
  // The cases fit the desktop less 60 in width and 90 in height, held to 1100 to 1440 by 740 to
  // 900. So 1366 x 768 gives 1306 and, since 678 is too low, 740. The last two cases sit on the
  // lower limit and one pixel above it.
  const Case cases[] = {
      {1920, 1080, 1440, 900},
      {1600, 900, 1440, 810},
      {1440, 900, 1380, 810},
      {1366, 768, 1306, 740},
      {1280, 720, 1220, 740},
      {1280, 1024, 1220, 900},
      {1024, 768, 1100, 740},  // wider than the desktop
                               // itself
      {1160, 830, 1100, 740},
      {1161, 831, 1101, 741},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.desktop_w) + "x" + std::to_string(c.desktop_h));
    EXPECT_EQ(screen_size_for_desktop(c.desktop_w, c.desktop_h), std::make_pair(c.want_w, c.want_h));
  }
}

TEST(ScreenConfig, FontSizesFollowHeight) {
  struct Case {
    int height, large, medium, small;
  };
  // These fit 7.5, 5.5 and 3.8 percent of the height, rounded down: at 810 that is 60.75, 44.55
  // and 30.78, so 60, 44 and 30.
  const Case cases[] = {{900, 67, 49, 34}, {810, 60, 44, 30}, {740, 55, 40, 28}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    const ScreenConfig s = make_screen_config(1300, c.height);
    EXPECT_EQ(s.width, 1300);
    EXPECT_EQ(s.height, c.height);
    EXPECT_EQ(s.font_size_large, c.large);
    EXPECT_EQ(s.font_size_medium, c.medium);
    EXPECT_EQ(s.font_size_small, c.small);
  }
}

// The browser's screen for the page's viewport, and its font sizes: a phone or
// tablet held upright gets a screen 720 wide with the sizes of 1440 x 900; a
// phone on its side a screen 1440 wide and low; anything unusable the usual one.
// The cases are the page's too (tests/browser/shape.spec.js), which chooses
// the same screen before the program runs.
TEST(ScreenSize, FollowsTheViewportsShape) {
  // Built from the source folder, so the test finds the file whatever folder it is run from.
  std::ifstream file(std::filesystem::path(BORALMI_SOURCE_DIR) / "tests/cases/viewport_screens.json");
  ASSERT_TRUE(file) << "tests/cases/viewport_screens.json";
  const nlohmann::json table = nlohmann::json::parse(file);
  // A viewport no window has is written as a string: "NaN", "Infinity".
  const auto length = [](const nlohmann::json& v) {
    // JSON has no numbers for these, but std::stod reads both words, so unusable viewports can
    // stand in the table too.
    return v.is_string() ? std::stod(v.get<std::string>()) : v.get<double>();
  };
  struct Fonts {
    int large, medium, small;
  };
  // The screens 720 wide share one set of sizes whatever their height. At 1440 wide the sizes
  // shrink with the height but stop at 52, 38 and 28, which is why 665 and 600 agree.
  const std::map<std::pair<int, int>, Fonts> fonts = {
      {{1440, 900}, {67, 49, 34}}, {{720, 1558}, {67, 49, 34}}, {{720, 960}, {67, 49, 34}},
      {{720, 900}, {67, 49, 34}},  {{720, 1600}, {67, 49, 34}}, {{1440, 665}, {52, 38, 28}},
      {{1440, 720}, {54, 39, 28}}, {{1440, 600}, {52, 38, 28}},
  };
  // Without this, an emptied table would pass with nothing checked.
  ASSERT_GE(table.at("cases").size(), 10u);
  for (const nlohmann::json& c : table.at("cases")) {
    SCOPED_TRACE(c.at("what").get<std::string>());
    const auto [w, h] = screen_size_for_viewport(length(c.at("viewport")[0]), length(c.at("viewport")[1]));
    const std::pair<int, int> want{c.at("screen")[0].get<int>(), c.at("screen")[1].get<int>()};
    EXPECT_EQ(std::make_pair(w, h), want);
    // Stops before fonts.at would throw, and names the screen. A new case in the file that leads
    // to a new screen needs its sizes added to the map above.
    ASSERT_TRUE(fonts.contains(want)) << want.first << " x " << want.second << " has no font sizes here";
    const ScreenConfig s = make_screen_config(w, h);
    EXPECT_EQ(s.font_size_large, fonts.at(want).large);
    EXPECT_EQ(s.font_size_medium, fonts.at(want).medium);
    EXPECT_EQ(s.font_size_small, fonts.at(want).small);
  }
}

}  // namespace
}  // namespace boralmi
