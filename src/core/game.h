// This game: prices of everyday goods compared and estimated, one column of
// options; and the desktop program around it.
#pragma once

#include <iosfwd>
#include <utility>

#include "core/choice_engine.h"

namespace boralmi {

class Game final : public ChoiceGame {
 public:
  static inline const GameSettings kSettings{"보랄미", "halvek_66_price_compare", 1};

  Game(Media& game_media, const ScreenConfig& screen_config, const HostSettings& host_settings,
       GameServices services = {})
      : ChoiceGame(game_media, screen_config, host_settings, kSettings, std::move(services)) {}
};

// Writes the five-line start banner.
void print_banner(std::ostream& out, std::string_view platform_name);

// The desktop path: banner, screen size, the game's frame loop, shutdown.
// Returns the exit status: 0 after a normal end. A failure that escapes still
// finishes the running session as "stopped" and shuts the media layer down; it
// is then named in one line on `err` and the status is 1. Session rows that
// cannot be written anywhere by the end also make the status 1 (the log names
// them on standard error).
int run_desktop(Media& media, std::ostream& out, std::ostream& err, GameServices services = {});

}  // namespace boralmi
