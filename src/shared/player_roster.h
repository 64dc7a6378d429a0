// The players of one device. The list is a small JSON file,
// `<log folder>/players/players.json`; each player has a folder beside it,
// `<log folder>/players/<id>/`, that holds their two logs in exactly the formats
// of the unnamed player's logs in the log folder itself, and `player.json`, which
// names its owner, so that a damaged list can be rebuilt from the folders found.
// Every change takes a lock on the folder, reads the list afresh and replaces it
// whole, so two copies of the game changing the list at once lose nothing.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace boralmi {

inline constexpr std::string_view PLAYERS_DIR_NAME = "players";
inline constexpr std::string_view PLAYER_LIST_FILE_NAME = "players.json";
inline constexpr std::string_view PLAYER_FILE_NAME = "player.json";
inline constexpr size_t PLAYER_NAME_MAX_CHARS = 20;
inline constexpr size_t STUDY_CODE_MAX_CHARS = 20;

struct Player {
  std::string id;       // see is_player_id: never reused on the device
  std::string name;     // unique on the device
  std::string code;     // the study code; empty: none
  std::string created;  // local time, YYYY-MM-DDTHH:MM:SS
  bool operator==(const Player&) const = default;
};

// Why a name or a study code is refused; `none` when it is taken.
enum class EntryProblem {
  none,
  empty,      // nothing, or only spaces
  too_long,   // more than the maximum characters
  control,    // a control character, or text that is not UTF-8
  separator,  // '/' or '\'
  taken,      // another player has that name
  code_form,  // a study code holds other than letters, digits and '-'
  unknown_player,
};

// Whether `id` is a player's id: "p" and 16 lower-case hex digits drawn at
// random, as `add` makes them, or "p1", "p2", ... (up to 11 digits) as earlier
// versions counted them. Either is a folder name no path trick reaches out of.
bool is_player_id(std::string_view id);

// A name as it is kept: spaces (and ideographic spaces) at either end removed.
std::string tidy_name(std::string_view name);
// What is wrong with `name` as a player's name, uniqueness aside.
EntryProblem check_name(std::string_view name);
// What is wrong with `code` as a study code: ASCII letters, digits and '-', up
// to the maximum; empty is allowed (no code).
EntryProblem check_study_code(std::string_view code);

// The outcome of a change: a refused entry, a file error, or done (and the
// player's id where one was added).
struct RosterChange {
  EntryProblem problem = EntryProblem::none;
  std::string error;  // a file error, one line naming the path; empty: none
  std::string id;
  bool ok() const { return problem == EntryProblem::none && error.empty(); }
};

class PlayerRoster {
 public:
  explicit PlayerRoster(std::filesystem::path log_dir);

  // Reads the list, with the players whose folders say they are on it that it
  // lacks behind it (another copy's list, a backup's players), a name already
  // taken given a number ("김영희 2"). A list that cannot be read as one is
  // renamed aside (players.json.damaged-<n>) and rebuilt from the players'
  // folders; the line returned says so. Empty on success.
  std::string load();

  const std::vector<Player>& players() const { return players_; }
  const Player* find(std::string_view id) const;

  // Adds a player under an id drawn at random (see is_player_id).
  RosterChange add(std::string_view name, std::string_view code, std::string_view created);
  RosterChange rename(std::string_view id, std::string_view name);
  RosterChange set_code(std::string_view id, std::string_view code);
  // Takes the player off the list; their folder and logs stay where they are.
  RosterChange remove(std::string_view id);

  std::filesystem::path players_dir() const { return log_dir_ / PLAYERS_DIR_NAME; }
  // Where the player's logs go; the log folder itself for the unnamed player (empty id).
  std::filesystem::path log_dir_of(std::string_view id) const;

 private:
  template <typename Change>
  RosterChange change(Change&& apply);

  std::filesystem::path log_dir_;
  std::vector<Player> players_;
};

// Moves the newest game of the logs in `from_dir` (its row of `session_file` and
// its rows of `answers_file`, joined by the session's start time) to the end of
// the same logs in `to_dir`, whole: every other byte of both folders' logs stays as
// it was. The new files are written beside the old ones first, so a failure (a
// full disk) changes nothing. Returns an error line, or nothing when moved.
struct MovedGame {
  std::string started_at;  // the game moved; empty when there was none
  int answers = 0;
};
std::optional<std::string> move_last_game(const std::filesystem::path& from_dir,
                                          const std::filesystem::path& to_dir, std::string_view session_file,
                                          std::string_view answers_file, MovedGame* moved = nullptr);

}  // namespace boralmi
