// This game: prices of everyday goods compared and estimated, one column of
// options.
#pragma once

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

}  // namespace boralmi
