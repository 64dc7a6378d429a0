// Fixed settings of the game: frame rate, counts, colours and the screens the
// game can show. The screen's shape is in screen_shape.h, the level table in
// level_table.h.
#pragma once

#include "platform/geometry.h"

namespace boralmi {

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

}  // namespace boralmi
