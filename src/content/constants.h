// The game's configuration, fixed once the program has started: the frame
// rate, the counts, the colours, the screens the game can show, the logical
// screen's size with the font sizes that follow from it, and the level table
// with the kinds of trial it asks.
#pragma once

#include <array>
#include <iosfwd>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/geometry.h"
#include "platform/media.h"
#include "shared/log_columns.h"

namespace boralmi {

inline constexpr int FPS = 60;
inline constexpr int TOTAL_LEVELS = 20;
inline constexpr int FEEDBACK_DURATION = 72;  // frames: 1.2 s at 60 frames per second
inline constexpr int OPTION_COUNT = 4;
inline constexpr int TRIALS_PER_LEVEL = 5;

// --- colours ---------------------------------------------------------------------

struct NamedColor {
  std::string_view name;
  Color rgb;
};

// The named colours, chosen so that every pair the game draws meets the WCAG
// contrast minimums. Two names do not describe their colours: BLACK is a dark
// slate, SOFT_BLUE a pale cream.
inline constexpr std::array<NamedColor, 12> COLORS{{
    {"WHITE", {255, 255, 255}},
    {"BLACK", {48, 50, 62}},
    {"DARK_GRAY", {106, 110, 128}},
    {"LIGHT_GRAY", {236, 238, 246}},
    {"BACKGROUND", {250, 250, 245}},
    {"PANEL", {244, 244, 232}},
    {"PANEL_BORDER", {148, 148, 98}},
    {"SUCCESS", {55, 129, 85}},
    {"ERROR", {209, 69, 69}},
    {"ACCENT", {204, 128, 6}},
    {"HEADER", {121, 121, 79}},
    {"SOFT_BLUE", {246, 246, 234}},
}};

// The colour `name` of COLORS; a name the table lacks does not compile.
consteval Color color_named(std::string_view name) {
  for (const NamedColor& color : COLORS) {
    if (color.name == name) return color.rgb;
  }
  throw "no such colour in COLORS";
}

// COLORS by name, for the code that draws.
namespace colors {
inline constexpr Color WHITE = color_named("WHITE");
inline constexpr Color BLACK = color_named("BLACK");
inline constexpr Color DARK_GRAY = color_named("DARK_GRAY");
inline constexpr Color LIGHT_GRAY = color_named("LIGHT_GRAY");
inline constexpr Color BACKGROUND = color_named("BACKGROUND");
inline constexpr Color PANEL = color_named("PANEL");
inline constexpr Color PANEL_BORDER = color_named("PANEL_BORDER");
inline constexpr Color SUCCESS = color_named("SUCCESS");
inline constexpr Color ERROR = color_named("ERROR");
inline constexpr Color ACCENT = color_named("ACCENT");
inline constexpr Color HEADER = color_named("HEADER");
inline constexpr Color SOFT_BLUE = color_named("SOFT_BLUE");
}  // namespace colors

// --- states ----------------------------------------------------------------------

// The screens the controller moves between: kLicense is the guide, kProgress
// the past games read from the logs.
// kPlayers: the device's players to choose from (or, from the past games,
// whom their last game is to go to); kNewPlayer: a player's form, new or
// changed; kMoveGame: the question before the last game moves (all three on
// the desktop only).
enum class GameState {
  kMenu,
  kPlaying,
  kFeedback,
  kLevelComplete,
  kGameComplete,
  kLicense,
  kProgress,
  kPlayers,
  kNewPlayer,
  kMoveGame,
};

struct StateName {
  GameState state;
  std::string_view name;
};

// Every state by its name: the six every choice game has (MENU, PLAYING,
// FEEDBACK, LEVEL_COMPLETE, GAME_COMPLETE, LICENSE), then this game's own.
inline constexpr std::array<StateName, 10> GAME_STATES{{
    {GameState::kMenu, "menu"},
    {GameState::kPlaying, "playing"},
    {GameState::kFeedback, "feedback"},
    {GameState::kLevelComplete, "level_complete"},
    {GameState::kGameComplete, "game_complete"},
    {GameState::kLicense, "license"},
    {GameState::kProgress, "progress"},
    {GameState::kPlayers, "players"},
    {GameState::kNewPlayer, "new_player"},
    {GameState::kMoveGame, "move_game"},
}};

// The name of `state` in GAME_STATES.
std::string_view state_name(GameState state);

// --- the screen --------------------------------------------------------------------

// The logical screen, with the three font sizes in pixels derived from its
// height; on a screen taller than wide, from 1.25 times its width instead, so
// that an upright screen 720 wide gets the sizes of a 1440 x 900 one.
// Computed once at start: `width` x `height` are SCREEN_WIDTH x SCREEN_HEIGHT,
// the three sizes FONT_SIZE_LARGE, FONT_SIZE_MEDIUM and FONT_SIZE_SMALL.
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

// The height of the top bar on a screen of this size: 96, or on an upright
// screen, whose narrow bar needs more lines for the message after an answer
// to stay large, 170 (a tablet's), 210 from 1200 high (a phone's).
int top_bar_height(int width, int height);

// The browser build's logical screen for a page viewport of the given size
// (CSS pixels), so that the game fills a phone or a tablet either way round
// with its texts large: 1440 x 900 on a viewport at least as wide as it is
// tall, or without a usable size; on a taller one, an upright screen 720 wide
// whose height follows the viewport's shape, 900 to 1600; on one at least
// twice as wide as tall (a phone on its side), 1440 wide and as high as the
// shape gives, 600 to 720.
std::pair<int, int> screen_size_for_viewport(double viewport_w, double viewport_h);

// The desktop's logical screen size, read once at start-up: the media layer is
// initialised and the desktop size goes through screen_size_for_desktop(). When
// the layer cannot start or report a size, the size is 1440 x 900 and one line
// on `err` says why.
std::pair<int, int> get_optimal_screen_size(Media& media, std::ostream& err);

// --- levels ------------------------------------------------------------------------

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
// cheaper and gap kinds. The pack kinds price a piece in multiples of `step`
// (at least 100) inside each good's own range, and their difficulty is how far
// apart the two prices a piece lie relative to each other, |a - b| / min(a, b):
// the level's median of it for each kind, 0 where the level asks no such kind.
struct LevelConfig {
  std::vector<TrialKind> kinds;
  int low;
  int high;
  int step;
  int min_gap;
  double unit_closeness;    // 0.138: a unit question's two packs usually 13.8 % apart a piece
  double bundle_closeness;  // the bundle's price a piece and the single price, likewise
};

// The configuration of a 0-based level index; indices past the table get its
// last row.
LevelConfig get_level_config(int level_index);

}  // namespace boralmi
