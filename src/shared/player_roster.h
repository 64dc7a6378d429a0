// The players of one device. The list is a small JSON file,
// `<log folder>/players/players.json`; each player has a folder beside it,
// `<log folder>/players/<id>/`, that holds their two logs in exactly the formats
// of the unnamed player's logs in the log folder itself, and `player.json`, which
// names its owner, so that a damaged list can be rebuilt from the folders found.
// Every change takes a lock on the folder, reads the list afresh and replaces it
// whole, so two copies of the game changing the list at once lose nothing. A
// change is one replacement of the list: a program killed at any point leaves
// the list as it was or as it became, and recover() at the next start tidies
// what such a kill left (a game half moved, a player's own file out of step,
// temporary files). No file or folder here is reached through a symbolic link.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Moving a game between the players' folders, whose journal is the players' folder's.
#include "shared/game_move.h"

namespace boralmi {

inline constexpr std::string_view PLAYERS_DIR_NAME = "players";
inline constexpr std::string_view PLAYER_LIST_FILE_NAME = "players.json";
inline constexpr std::string_view PLAYER_FILE_NAME = "player.json";
// In the players' folder while a game is moved from one player to another.
inline constexpr std::string_view MOVE_JOURNAL_FILE_NAME = "moving.json";
inline constexpr size_t PLAYER_NAME_MAX_CHARS = 20;
inline constexpr size_t STUDY_CODE_MAX_CHARS = 20;

// How a player's games go through the levels: kFixed, 1단계 to 20단계 in
// order (every player's, and the one a study compares); kAdaptive, each level
// after the first chosen from the result of the level before.
enum class LevelOrder { kFixed, kAdaptive };

struct Player {
  std::string id;       // see is_player_id: never reused on the device
  std::string name;     // unique on the device, in NFC
  std::string code;     // the study code, unique on the device (letters in either case alike); empty: none
  std::string created;  // local time, YYYY-MM-DDTHH:MM:SS
  // Written to the files only when kAdaptive ("levels": "adaptive"); a player
  // of a file without it plays the fixed order.
  LevelOrder levels = LevelOrder::kFixed;
  bool operator==(const Player&) const = default;
};

// Why a name or a study code is refused; `none` when it is taken.
enum class EntryProblem {
  none,
  empty,      // nothing, or only spaces
  too_long,   // more than the maximum characters
  control,    // a control character, or text that is not UTF-8
  separator,  // '/' or '\'
  taken,      // another player has that name, or that study code
  code_form,  // a study code holds other than letters, digits and '-'
  invisible,  // a character that cannot be seen (refused_in_name), so two names could look alike
  unknown_player,
};

// Which of a player's two entries a refusal is about.
enum class EntryField { none, name, code };

// Whether `id` is a player's id: "p" and 16 lower-case hex digits drawn at
// random, as `add` makes them, or "p1", "p2", ... (up to 11 digits) as earlier
// versions counted them. Either is a folder name no path trick reaches out of.
bool is_player_id(std::string_view id);

// A name as it is kept: spaces (and ideographic spaces) at either end removed,
// and in Normalization Form C, so that a name typed in composed or decomposed
// Hangul is one name.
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
  EntryField field = EntryField::none;  // the entry `problem` is about
  std::string error;                    // a file error, one line naming the path; empty: none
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
  RosterChange add(std::string_view name, std::string_view code, std::string_view created,
                   LevelOrder levels = LevelOrder::kFixed);
  // A player's name and study code (and, when given, their order of levels)
  // changed together, in one save: all, or none.
  RosterChange edit(std::string_view id, std::string_view name, std::string_view code,
                    std::optional<LevelOrder> levels = std::nullopt);
  RosterChange rename(std::string_view id, std::string_view name);
  RosterChange set_code(std::string_view id, std::string_view code);
  // Takes the player off the list; their folder and logs stay where they are.
  RosterChange remove(std::string_view id);

  // What a program killed midway left, tidied at the start: a recorded move
  // finished (finish_recorded_move: its rows added to the target logs where
  // they are missing, then taken out of the source logs, then the journal
  // removed; a journal that cannot be read is kept aside and nothing moves),
  // each player's own file written again where it
  // disagrees with the list, and temporary files of programs no longer running
  // removed from the log folder, the players' folder and each player's folder
  // (and the same folders under `fallback_dir`, when given). Returns one line per
  // thing it could not do; empty when all is well.
  std::vector<std::string> recover(const std::optional<std::filesystem::path>& fallback_dir = std::nullopt);

  std::filesystem::path players_dir() const { return log_dir_ / PLAYERS_DIR_NAME; }
  std::filesystem::path move_journal() const { return players_dir() / MOVE_JOURNAL_FILE_NAME; }
  // Where the player's logs go; the log folder itself for the unnamed player (empty id).
  std::filesystem::path log_dir_of(std::string_view id) const;

 private:
  template <typename Change>
  RosterChange change(Change&& apply);
  // `name` or `code`, when given, become the player's.
  RosterChange update(std::string_view id, const std::optional<std::string>& name,
                      const std::optional<std::string_view>& code,
                      std::optional<LevelOrder> levels = std::nullopt);

  std::filesystem::path log_dir_;
  std::vector<Player> players_;
};

}  // namespace boralmi
