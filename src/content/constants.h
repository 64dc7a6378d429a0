// Fixed settings of the game: screen size, frame rate, colours, font sizes,
// state names and the level table. Nothing changes them once they are set.
#pragma once

#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/geometry.h"
#include "shared/log_columns.h"

namespace boralmi {

// The logical screen, with the three font sizes in pixels derived from its
// height; on a screen taller than wide, from 1.25 times its width instead, so
// that an upright screen 720 wide gets the sizes of a 1440 x 900 one.
struct ScreenConfig {
  int width;
  int height;
  int font_size_large;   // title
  int font_size_medium;  // question, options, menu lines, feedback, results
  int font_size_small;   // top bar side lines, controls line, hints, guide text
};

ScreenConfig make_screen_config(int width, int height);

// The logical screen size for a desktop of the given size: 60 pixels narrower
// and 90 lower than the desktop, kept within 1100..1440 x 740..900.
std::pair<int, int> screen_size_for_desktop(int desktop_w, int desktop_h);

// The height of the top bar on a screen of this size: 96, or 170 on an
// upright screen, whose narrow bar needs more lines for the message after an
// answer to stay large.
int top_bar_height(int width, int height);

// The browser build's logical screen for a page viewport of the given size
// (CSS pixels), so that the game fills a phone or a tablet either way round
// with its texts large: 1440 x 900 on a viewport at least as wide as it is
// tall, or without a usable size; on a taller one, an upright screen 720 wide
// whose height follows the viewport's shape, 900 to 1600; on one at least
// twice as wide as tall (a phone on its side), 1440 wide and as high as the
// shape gives, 600 to 720.
std::pair<int, int> screen_size_for_viewport(double viewport_w, double viewport_h);

inline constexpr int FPS = 60;
inline constexpr int TOTAL_LEVELS = 20;
inline constexpr int FEEDBACK_DURATION = 72;  // frames: 1.2 s at 60 frames per second
inline constexpr int OPTION_COUNT = 4;
inline constexpr int TRIALS_PER_LEVEL = 5;

namespace colors {
inline constexpr Color WHITE{255, 255, 255};
inline constexpr Color BLACK{48, 50, 62};  // a dark slate, used for main text
inline constexpr Color DARK_GRAY{106, 110, 128};
inline constexpr Color LIGHT_GRAY{236, 238, 246};
inline constexpr Color BACKGROUND{250, 250, 245};
inline constexpr Color PANEL{244, 244, 232};
inline constexpr Color PANEL_BORDER{148, 148, 98};
inline constexpr Color SUCCESS{55, 129, 85};
inline constexpr Color ERROR{209, 69, 69};
inline constexpr Color ACCENT{204, 128, 6};
inline constexpr Color HEADER{121, 121, 79};
inline constexpr Color SOFT_BLUE{246, 246, 234};  // a pale cream despite its name
}  // namespace colors

struct NamedColor {
  std::string_view key;
  Color value;
};

inline constexpr std::array<NamedColor, 12> COLORS{{
    {"WHITE", colors::WHITE},
    {"BLACK", colors::BLACK},
    {"DARK_GRAY", colors::DARK_GRAY},
    {"LIGHT_GRAY", colors::LIGHT_GRAY},
    {"BACKGROUND", colors::BACKGROUND},
    {"PANEL", colors::PANEL},
    {"PANEL_BORDER", colors::PANEL_BORDER},
    {"SUCCESS", colors::SUCCESS},
    {"ERROR", colors::ERROR},
    {"ACCENT", colors::ACCENT},
    {"HEADER", colors::HEADER},
    {"SOFT_BLUE", colors::SOFT_BLUE},
}};

enum class GameState { kMenu, kPlaying, kFeedback, kLevelComplete, kGameComplete, kLicense, kProgress };

struct StateName {
  std::string_view key;
  GameState state;
  std::string_view value;  // the name the controller and the host page use
};

inline constexpr std::array<StateName, 7> GAME_STATES{{
    {"MENU", GameState::kMenu, "menu"},
    {"PLAYING", GameState::kPlaying, "playing"},
    {"FEEDBACK", GameState::kFeedback, "feedback"},
    {"LEVEL_COMPLETE", GameState::kLevelComplete, "level_complete"},
    {"GAME_COMPLETE", GameState::kGameComplete, "game_complete"},
    {"LICENSE", GameState::kLicense, "license"},     // the guide screen
    {"PROGRESS", GameState::kProgress, "progress"},  // the past games, from the logs
}};

std::string_view state_value(GameState state);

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
    {TrialKind::kUnit, "unit", "개당 값", "Which of two packs of one good is cheaper per piece"},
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
