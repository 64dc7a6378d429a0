// This game: prices of everyday goods compared and estimated, one column of
// options.
#pragma once

#include <utility>

#include "core/choice_engine.h"

namespace boralmi {

class Game final : public ChoiceGame {
 public:
  static constexpr std::string_view CAPTION = GAME_TITLE;
  static constexpr std::string_view SESSION_NAME = "halvek_66_price_compare";
  static constexpr int OPTION_COLUMNS = 1;

  Game(Media& game_media, const ScreenConfig& screen_config, const HostSettings& host_settings,
       GameServices services = {})
      : ChoiceGame(game_media, screen_config, host_settings, GameSettings::of<Game>(), std::move(services)) {}
};

}  // namespace boralmi
