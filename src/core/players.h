// The players of this device as the game shows them: who plays, the list to
// choose from, a player's form, and the question before the last game moves
// to another player. The controller owns one, shows its screens and goes from
// one to the next; this class keeps what those screens show and changes the
// device's list (PlayerRoster) and the players' logs (move_last_game).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/language.h"
#include "platform/media.h"
#include "shared/log_file.h"
#include "shared/player_roster.h"
#include "ui/progress_view.h"
#include "ui/ui.h"

namespace boralmi {

class Players {
 public:
  // The players in the log folder of `log_options` (its paths resolved), for
  // the logs of the game `game_key`. What a program killed midway left is
  // tidied first (on the desktop), then the list is read, and who played last
  // on this device plays while still on the list, else the unnamed player.
  // What goes wrong is named through log_options.on_error.
  Players(Media& media, const LanguageManager& lang, LogOptions log_options, std::string game_key);
  Players(const Players&) = delete;
  Players& operator=(const Players&) = delete;

  // --- who plays ---

  // A player of the list, or nothing for the unnamed player, whose logs are
  // the log folder's own.
  const Player* current() const { return roster_.find(current_id_); }
  const std::string& current_id() const { return current_id_; }
  const std::vector<Player>& list() const { return roster_.players(); }
  // The folder of the current player's logs.
  std::filesystem::path log_dir() const { return roster_.log_dir_of(current_id_); }
  // What names the current player's downloaded files: the study code where
  // there is one, else the name; "" for the unnamed player.
  std::string file_label() const;
  // The options of the current player's logs: their folder, and for a named
  // player a folder of their own under the fallback.
  LogOptions log_options() const;
  // The folders whose logs hold the current player's games: their folder,
  // and the fallback folder that took the rows it refused (a full disk).
  std::vector<std::filesystem::path> game_folders() const;
  // `id` plays from now on; remembered on this device.
  void choose(std::string_view id);

  // --- the list ---

  // The list read afresh for the players screen, `notice` under its title ("" for
  // none); with `moving`, of those the last game on show may go to.
  void open_list(bool moving, std::string notice = {});
  bool moving() const { return moving_; }
  // The players screen as it shows.
  PlayersView list_view() const;
  // The place of `id` on the list on show; -1 where it is not there.
  int place_of(std::string_view id) const;
  // The id at `index` of the list on show ("" the unnamed player); nothing outside it.
  std::optional<std::string> listed(int index) const;

  // --- a player's form ---

  // The form of a new player, or with `id` of that player, to change them.
  void open_form(std::string_view id);
  const PlayerForm& form() const { return form_; }
  // The field typed into from now on: 0 the name, 1 the study code.
  void type_into(int field);
  // `text` typed into the field, as long as the field keeps at most; with
  // `composing`, the input method's composition so far instead.
  void type(const std::string& text, bool composing);
  // Backspace: the field's last character gone; false while the input method
  // composes, whose own key it is.
  bool erase();
  // The form's order of levels changed to the other one; saved with the form.
  void switch_levels();
  // What the form holds as the page sends it, each field as long at most.
  void fill(const std::string& name, const std::string& code);
  // The form's "추가하기" (a new player on the list) or "저장하기" (the player
  // changed): the player as saved; nothing when refused, the reason in the
  // form. A name and its study code are one save: both change, or neither.
  std::optional<Player> save_form();
  // The form's "목록에서 빼기": the player as they were, now off the list, their
  // logs kept; nothing when refused, the reason in the form.
  std::optional<Player> remove_in_form();

  // --- moving the last game ---

  // Whether the past games in `shown` offer "게임 옮기기": they show a game,
  // and the device has another player to give it to.
  bool move_offered(const ProgressView& shown) const;
  // The player of the list the last game goes to, once the question is answered.
  void choose_move_target(std::string id);
  // The question asked before the last game in `shown` moves.
  std::vector<std::string> move_question(const ProgressView& shown) const;
  // Moves the current player's game that started at `started_at` to the
  // target, whole. False when it did not move: the question then says so.
  bool move_game(const std::string& started_at);

 private:
  // Whom the list shows, in order: the players by their ids, then "" (the
  // unnamed player) where the log folder holds that player's games.
  std::vector<std::string> ids_listed() const;

  Media& media_;
  const LanguageManager& lang_;   // owned by the controller
  const LogOptions log_options_;  // of the unnamed player's logs
  const std::string game_key_;
  PlayerRoster roster_;             // the device's players, in the log folder
  std::string current_id_;          // "" the unnamed player
  std::vector<std::string> shown_;  // the ids the list shows, in order
  std::string notice_;              // under the list's title; "" for none
  bool moving_ = false;             // the list chooses whom the last game goes to
  PlayerForm form_;                 // while a player's form shows
  std::string move_to_;             // the player the last game goes to
  std::string move_message_;        // why the last move failed; "" before any
};

}  // namespace boralmi
