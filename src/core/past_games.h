// The past games ("지난 기록") of the player who plays, read from both of their
// logs when the screen opens (not per frame), in the words and numbers the
// desktop's screen and the page both show.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "content/language.h"
#include "shared/log_file.h"
#include "shared/player_roster.h"
#include "shared/progress.h"
#include "ui/progress_view.h"

namespace boralmi {

// The games whose rounds tell where the next game of the adaptive order starts.
inline constexpr size_t kAdaptiveStartGames = 3;

class PastGames {
 public:
  // For the logs of the game `game_key`; today is the day of log_options.wall,
  // and a log that cannot be read is named through log_options.on_error.
  PastGames(const LanguageManager& lang, std::string game_key, LogOptions log_options);

  // Reads the games of the logs in `folders` now; the title names `player`
  // where one is named. A log that cannot be read leaves the screen with what
  // it can say without it.
  void read(const std::vector<std::filesystem::path>& folders, const Player* player);

  // The 0-based level a game of the adaptive order starts at for the player
  // whose logs are in `folders`: adaptive_start_level of the rounds of their
  // last kAdaptiveStartGames games; the first level where none can be read.
  int adaptive_start(const std::vector<std::filesystem::path>& folders) const;

  const ProgressView& view() const { return view_; }
  // The started_at of the last game shown, the one "게임 옮기기" moves; "" for none.
  const std::string& last_game() const { return last_game_; }

 private:
  // The two logs of each of `folders`.
  std::vector<LogFiles> log_files(const std::vector<std::filesystem::path>& folders) const;

  const LanguageManager& lang_;  // owned by the controller
  const std::string game_key_;
  const LogOptions log_options_;
  ProgressView view_;
  std::string last_game_;
};

}  // namespace boralmi
