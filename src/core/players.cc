#include "core/players.h"

#include <algorithm>
#include <system_error>

#include "shared/answer_logger.h"
#include "shared/shared_session_logger.h"

namespace boralmi {
namespace {

// The id of the player chosen last; "" the unnamed player.
constexpr std::string_view kPlayerSetting = "player";

// The text that says why a name or a study code was refused, naming the field it is about.
std::string_view entry_message_key(EntryProblem problem, EntryField field) {
  static constexpr struct {
    EntryField field;
    EntryProblem problem;
    std::string_view key;
  } kMessages[] = {
      {EntryField::name, EntryProblem::empty, "entry_empty"},
      {EntryField::name, EntryProblem::too_long, "entry_too_long"},
      {EntryField::name, EntryProblem::control, "entry_control"},
      {EntryField::name, EntryProblem::separator, "entry_separator"},
      {EntryField::name, EntryProblem::taken, "entry_taken"},
      {EntryField::name, EntryProblem::invisible, "entry_invisible"},
      {EntryField::code, EntryProblem::too_long, "entry_code_too_long"},
      {EntryField::code, EntryProblem::taken, "entry_code_taken"},
      {EntryField::code, EntryProblem::control, "entry_code_form"},
      {EntryField::code, EntryProblem::separator, "entry_code_form"},
      {EntryField::code, EntryProblem::code_form, "entry_code_form"},
  };
  for (const auto& message : kMessages) {
    if (message.field == field && message.problem == problem) return message.key;
  }
  return "entry_not_saved";
}

// The longest text a field of a player's form keeps: enough to show why a
// name is too long, never a text without end.
constexpr size_t kFieldMaxBytes = 200;

// `text` without its last UTF-8 character.
void erase_last_character(std::string& text) {
  while (!text.empty()) {
    const unsigned char c = static_cast<unsigned char>(text.back());
    text.pop_back();
    if ((c & 0xC0) != 0x80) return;  // the character's first byte
  }
}

}  // namespace

Players::Players(Media& media, const LanguageManager& lang, LogOptions log_options, std::string game_key)
    : media_(media),
      lang_(lang),
      log_options_(std::move(log_options)),
      game_key_(std::move(game_key)),
      roster_(log_options_.log_dir) {
  // What a program killed midway left: a move finished, temporary files removed.
  // The page's log store keeps every change whole, and moves rows in one step:
  // in the browser nothing is left half done.
  if (!media_.is_browser()) {
    for (const std::string& problem :
         roster_.recover(log_options_.fallback_dir ? log_options_.fallback_dir() : std::nullopt)) {
      log_options_.on_error(problem);
    }
  }
  if (const std::string damaged = roster_.load(); !damaged.empty()) log_options_.on_error(damaged);
  const std::string remembered = media_.load_setting(kPlayerSetting).value_or("");
  current_id_ = roster_.find(remembered) != nullptr ? remembered : "";
}

// --- who plays ----------------------------------------------------------------

std::string Players::file_label() const {
  const Player* player = current();
  if (player == nullptr) return "";
  return player->code.empty() ? player->name : player->code;
}

LogOptions Players::log_options() const {
  LogOptions options = log_options_;
  options.log_dir = log_dir();
  if (!current_id_.empty() && log_options_.fallback_dir) {
    // A player's rows that the log folder refuses go to a folder of their own there too.
    options.fallback_dir = [fallback = log_options_.fallback_dir,
                            folder = std::filesystem::path(PLAYERS_DIR_NAME) /
                                     current_id_]() -> std::optional<std::filesystem::path> {
      if (auto dir = fallback()) return *dir / folder;
      return std::nullopt;
    };
  }
  return options;
}

std::vector<std::filesystem::path> Players::game_folders() const {
  const LogOptions options = log_options();
  std::vector<std::filesystem::path> folders{options.log_dir};
  if (auto fallback = options.fallback_dir ? options.fallback_dir() : std::nullopt) {
    if (*fallback != options.log_dir) folders.push_back(std::move(*fallback));
  }
  return folders;
}

void Players::choose(std::string_view id) {
  current_id_ = std::string(id);
  media_.save_setting(kPlayerSetting, current_id_);
}

// --- the list -----------------------------------------------------------------

std::vector<std::string> Players::ids_listed() const {
  std::vector<std::string> ids;
  if (moving_) {
    // Everyone but the player whose game it is; the unnamed player too.
    for (const Player& player : roster_.players()) {
      if (player.id != current_id_) ids.push_back(player.id);
    }
    if (!current_id_.empty()) ids.emplace_back();
    return ids;
  }
  for (const Player& player : roster_.players()) ids.push_back(player.id);
  std::error_code error;
  if (current_id_.empty() ||
      std::filesystem::exists(log_options_.log_dir / session_log_file_name(game_key_), error)) {
    ids.emplace_back();
  }
  return ids;
}

void Players::open_list(bool moving, std::string notice) {
  if (const std::string damaged = roster_.load(); !damaged.empty()) log_options_.on_error(damaged);
  moving_ = moving;
  shown_ = ids_listed();
  notice_ = std::move(notice);
}

PlayersView Players::list_view() const {
  PlayersView view{.title = lang_.get_text(moving_ ? "move_title" : "players_title"), .notice = notice_};
  for (const std::string& id : shown_) {
    const Player* player = roster_.find(id);
    view.names.push_back(player != nullptr ? player->name
                                           : lang_.get_text(moving_ ? "no_name_record" : "no_name_player"));
  }
  if (moving_) {
    view.foot = {ScreenButton::kCancel};
  } else {
    view.foot = {ScreenButton::kAddPlayer};
    if (current() != nullptr) view.foot.push_back(ScreenButton::kEditPlayer);
    // The browser's page joins a care centre (web/centre); the desktop program does not yet.
    if (media_.is_browser()) view.foot.push_back(ScreenButton::kJoinCentre);
    view.foot.push_back(ScreenButton::kMenu);
  }
  // Who plays now is marked on the list they may change; the list of whom a
  // game goes to leaves them out.
  view.current = moving_ ? -1 : place_of(current_id_);
  return view;
}

int Players::place_of(std::string_view id) const {
  const auto at = std::find(shown_.begin(), shown_.end(), id);
  return at == shown_.end() ? -1 : static_cast<int>(at - shown_.begin());
}

std::optional<std::string> Players::listed(int index) const {
  if (index < 0 || index >= static_cast<int>(shown_.size())) return std::nullopt;
  return shown_[static_cast<size_t>(index)];
}

// --- a player's form ------------------------------------------------------------

void Players::open_form(std::string_view id) {
  form_ = PlayerForm{};
  if (const Player* player = roster_.find(id)) {
    form_.id = player->id;
    form_.name = player->name;
    form_.code = player->code;
    form_.levels = player->levels;
  }
}

void Players::switch_levels() {
  form_.levels = form_.levels == LevelOrder::kFixed ? LevelOrder::kAdaptive : LevelOrder::kFixed;
}

void Players::type_into(int field) {
  form_.field = field;
  form_.composing.clear();
}

void Players::type(const std::string& text, bool composing) {
  if (composing) {
    form_.composing = text;
    return;
  }
  form_.composing.clear();
  std::string& field = form_.field == 0 ? form_.name : form_.code;
  if (field.size() + text.size() <= kFieldMaxBytes) field += text;
}

bool Players::erase() {
  if (!form_.composing.empty()) return false;
  erase_last_character(form_.field == 0 ? form_.name : form_.code);
  return true;
}

void Players::fill(const std::string& name, const std::string& code) {
  // As typed into the game's own fields, and as long at most.
  form_.name = name.substr(0, kFieldMaxBytes);
  form_.code = code.substr(0, kFieldMaxBytes);
  form_.composing.clear();
}

std::optional<Player> Players::save_form() {
  const RosterChange change =
      form_.id.empty()
          ? roster_.add(form_.name, form_.code, format_local_time(log_options_.wall()), form_.levels)
          : roster_.edit(form_.id, form_.name, form_.code, form_.levels);
  if (change.ok()) {
    const std::string id = form_.id.empty() ? change.id : form_.id;
    if (const Player* saved = roster_.find(id)) return *saved;
    return Player{.id = id, .name = form_.name, .code = form_.code, .created = {}, .levels = form_.levels};
  }
  form_.message = lang_.get_text(entry_message_key(change.problem, change.field));
  if (!change.error.empty()) log_options_.on_error("players: " + change.error);
  return std::nullopt;
}

std::optional<Player> Players::remove_in_form() {
  const Player* player = roster_.find(form_.id);
  if (player == nullptr) return std::nullopt;
  const Player removed = *player;
  const RosterChange change = roster_.remove(form_.id);
  if (!change.ok()) {
    form_.message = lang_.get_text("entry_not_saved");
    if (!change.error.empty()) log_options_.on_error("players: " + change.error);
    return std::nullopt;
  }
  return removed;
}

// --- moving the last game ---------------------------------------------------------

bool Players::move_offered(const ProgressView& shown) const {
  return !roster_.players().empty() && !shown.games.empty();
}

void Players::choose_move_target(std::string id) {
  move_to_ = std::move(id);
  move_message_.clear();
}

std::vector<std::string> Players::move_question(const ProgressView& shown) const {
  const std::string day = shown.games.empty() ? std::string() : shown.games.back().date;
  const Player* to = roster_.find(move_to_);
  std::vector<std::string> lines{to != nullptr ? lang_.format_text("move_question", {day, to->name})
                                               : lang_.format_text("move_question_unnamed", day),
                                 lang_.get_text("move_detail")};
  if (!move_message_.empty()) lines.push_back(move_message_);
  return lines;
}

bool Players::move_game(const std::string& started_at) {
  // The game the question names, from whichever of the player's folders holds it.
  MovedGame moved;
  std::optional<std::string> error;
  for (const std::filesystem::path& from : game_folders()) {
    error =
        move_last_game(roster_.move_journal(), from, roster_.log_dir_of(move_to_),
                       session_log_file_name(game_key_), answer_log_file_name(game_key_), started_at, &moved);
    if (error || !moved.started_at.empty()) break;
  }
  if (error || moved.started_at.empty()) {
    log_options_.on_error("players: the last game was not moved: " +
                          error.value_or("no game started at " + started_at));
    move_message_ = lang_.get_text("move_failed");
    return false;
  }
  moving_ = false;
  return true;
}

}  // namespace boralmi
