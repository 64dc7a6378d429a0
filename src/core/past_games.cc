/*
 * Turns a player's logs into the past-games view and into the level an adaptive game starts at.
 * Both jobs parse the files afresh on each call; read keeps its result in the object, while
 * adaptive_start stores nothing. A standard exception while parsing goes to on_error and a
 * fallback takes its place.
 */
#include "core/past_games.h"

#include <exception>

#include "content/constants.h"
#include "content/levels.h"
#include "shared/answer_logger.h"
#include "shared/progress.h"
#include "shared/shared_session_logger.h"

namespace boralmi {

PastGames::PastGames(const LanguageManager& lang, std::string game_key, LogOptions log_options)
    : lang_(lang), game_key_(std::move(game_key)), log_options_(std::move(log_options)) {}

std::vector<LogFiles> PastGames::log_files(const std::vector<std::filesystem::path>& folders) const {
  // Both folders: a game whose rows went to the fallback (a full disk) stays in view.
  std::vector<LogFiles> logs;
  // Paths are only joined here, not checked for existence; two folders give two pairs, in the
  // order passed.
  for (const std::filesystem::path& folder : folders) {
    logs.push_back({folder / session_log_file_name(game_key_), folder / answer_log_file_name(game_key_)});
  }
  return logs;
}

int PastGames::adaptive_start(const std::vector<std::filesystem::path>& folders) const {
  try {
    const ProgressHistory history =
        read_progress_history(log_files(folders), local_date(log_options_.wall()));
    std::vector<PlayedRound> rounds;
    for (const auto& [level, tally] : last_rounds(history, kAdaptiveStartGames)) {
      rounds.push_back({.level = level, .right = tally.correct, .asked = tally.asked});
    }
    return adaptive_start_level(rounds);
  } catch (const std::exception& e) {
    log_options_.on_error(std::string("levels: cannot read the answers log: ") + e.what());
    return 0;
  }
}

void PastGames::read(const std::vector<std::filesystem::path>& folders, const Player* player) {
  // Taken once, outside the try, since the fallback needs it too and a midnight between two calls
  // could otherwise split the dates.
  const auto today = local_date(log_options_.wall());
  Progress progress;
  try {
    progress = build_progress(read_progress_history(log_files(folders), today), today, TRIAL_KIND_NAMES);
  } catch (const std::exception& e) {
    // The screen still opens, with what it can say without the logs.
    log_options_.on_error(std::string("progress: cannot read the logs: ") + e.what());
    progress = build_progress({}, today, TRIAL_KIND_NAMES);
  }
  view_ = make_progress_view(progress, lang_);
  // back() on an empty list is undefined, hence the check.
  last_game_ = progress.games.empty() ? std::string() : progress.games.back().started_at;
  // Must follow the assignment of view_, which would overwrite this title.
  if (player != nullptr) view_.title = lang_.format_text("progress_title_player", player->name);
}

}  // namespace boralmi
