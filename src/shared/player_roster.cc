#include "shared/player_roster.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <random>
#include <tuple>
#include <utility>

#include "platform/file_access.h"
#include "platform/files.h"
#include "shared/json.h"
#include "shared/unicode_text.h"

namespace boralmi {
namespace {

namespace fs = std::filesystem;

std::string failure(const fs::path& path, int err) { return file_failure(path, err).error; }

// Replaces `file` whole (file_access.h); an error line, empty on success.
std::string replace_whole(const fs::path& file, std::string_view bytes) {
  return replace_file(file, bytes).error;
}

// ---- The list's JSON: one object, "players", an array of objects of strings,
// one a line; a player's own file holds their object alone, with "removed".

void write_player(JsonWriter& json, const Player& player) {
  json.begin_object();
  json.key("id").string(player.id).key("name").string(player.name);
  json.key("code").string(player.code).key("created").string(player.created);
  if (player.levels == LevelOrder::kAdaptive) json.key("levels").string("adaptive");
}

std::string list_json(const std::vector<Player>& players) {
  JsonWriter json({.broken_levels = 2, .ascii = false});
  json.begin_object().key("players").begin_array();
  for (const Player& player : players) {
    write_player(json, player);
    json.end_object();
  }
  json.end_array().end_object();
  return json.text() + "\n";
}

std::string card_json(const Player& player, bool removed) {
  JsonWriter json({.ascii = false});
  write_player(json, player);
  json.key("removed").boolean(removed).end_object();
  return json.text() + "\n";
}

// A player's object as read: "id" and "name" strings, "code" and "created"
// strings where present, "levels" "adaptive" for that order (anything else,
// or nothing, is the fixed order); other members are passed over.
std::optional<Player> player_of(const nlohmann::json& object) {
  if (!object.is_object()) return std::nullopt;
  const auto text_of = [&](const char* name, bool required) -> std::optional<std::string> {
    const auto found = object.find(name);
    if (found == object.end()) return required ? std::nullopt : std::optional<std::string>("");
    if (!found->is_string()) return std::nullopt;
    return found->get<std::string>();
  };
  const std::optional<std::string> id = text_of("id", true), name = text_of("name", true),
                                   code = text_of("code", false), created = text_of("created", false);
  if (!id || !name || !code || !created) return std::nullopt;
  const auto levels = object.find("levels");
  const bool adaptive = levels != object.end() && *levels == "adaptive";
  return Player{*id, *name, *code, *created, adaptive ? LevelOrder::kAdaptive : LevelOrder::kFixed};
}

// Whether a player's own file says they were taken off the list.
bool marked_removed(const nlohmann::json& object) {
  const auto found = object.find("removed");
  return found != object.end() && *found == true;
}

// An id of the form the versions that counted their players gave, "p1",
// "p2", ... (up to 11 digits): its number; nothing for any other text.
std::optional<long> id_number(std::string_view id) {
  if (id.size() < 2 || id.size() > 12 || id[0] != 'p' || id[1] == '0') return std::nullopt;
  long number = 0;
  for (const char c : id.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  return number;
}

constexpr size_t kDrawnIdDigits = 16;

// An id of the form `add` draws: "p" and 16 lower-case hex digits.
bool is_drawn_id(std::string_view id) {
  return id.size() == 1 + kDrawnIdDigits && id[0] == 'p' && std::all_of(id.begin() + 1, id.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

EntryProblem kept_name_problem(std::string_view name);

// Names kept before invisible characters were refused still read.
bool valid_player(const Player& player) {
  return is_player_id(player.id) && kept_name_problem(player.name) == EntryProblem::none &&
         check_study_code(player.code) == EntryProblem::none;
}

// The list as read from its file: nothing when the file is missing, an error
// when it is not one.
struct ListRead {
  std::vector<Player> players;
  bool missing = false;
  bool damaged = false;
};
ListRead read_list(const fs::path& file) {
  ListRead read;
  std::optional<std::string> text = read_whole_file(file);
  if (!text) {
    read.missing = errno == ENOENT;
    read.damaged = !read.missing;
    return read;
  }
  const std::optional<nlohmann::json> list = read_json(*text);
  const auto players = list && list->is_object() ? list->find("players") : nlohmann::json::const_iterator();
  if (!list || !list->is_object() || players == list->end() || !players->is_array()) {
    read.damaged = true;
    return read;
  }
  for (const nlohmann::json& object : *players) {
    std::optional<Player> player = player_of(object);
    const bool repeated =
        player && std::any_of(read.players.begin(), read.players.end(), [&](const Player& other) {
          return other.id == player->id || other.name == player->name;
        });
    if (!player || !valid_player(*player) || repeated) {
      read.damaged = true;
      return read;
    }
    read.players.push_back(std::move(*player));
  }
  return read;
}

// The players whose own files say they are on the list, but for those of
// `known`, in the order they were added: the counted ids by their number, then
// the drawn ones by when they were added. Names may repeat here.
std::vector<Player> players_in_folders(const fs::path& players_dir, const std::vector<Player>& known) {
  std::vector<Player> found;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(players_dir, error)) {
    const std::string id = entry.path().filename().string();
    if (!is_player_id(id) || entry.is_symlink(error) || !entry.is_directory(error)) continue;
    if (std::any_of(known.begin(), known.end(), [&](const Player& p) { return p.id == id; })) continue;
    std::optional<std::string> text = read_whole_file(entry.path() / PLAYER_FILE_NAME);
    if (!text) continue;
    const std::optional<nlohmann::json> card = read_json(*text);
    std::optional<Player> player = card ? player_of(*card) : std::nullopt;
    if (!player || player->id != id || !valid_player(*player) || marked_removed(*card)) continue;
    found.push_back(std::move(*player));
  }
  const auto order = [](const Player& p) {
    const std::optional<long> number = id_number(p.id);
    return std::make_tuple(!number.has_value(), number.value_or(0), std::string_view(p.created),
                           std::string_view(p.id));
  };
  std::sort(found.begin(), found.end(),
            [&](const Player& a, const Player& b) { return order(a) < order(b); });
  return found;
}

// A new player's id, drawn from the platform's random source (in the browser,
// the crypto random): unique whichever copy of the game makes it, without
// reading any other copy's list (a store that answers late has not given this
// copy the list yet). Never one on the list or among the folders, whose
// removed players keep theirs.
std::string draw_player_id(const std::vector<Player>& players, const fs::path& players_dir) {
  std::random_device source;
  for (;;) {
    const uint64_t bits = (static_cast<uint64_t>(source()) << 32) ^ source();
    char text[1 + kDrawnIdDigits + 1];
    std::snprintf(text, sizeof text, "p%016llx", static_cast<unsigned long long>(bits));
    const std::string id(text);
    const bool taken =
        std::any_of(players.begin(), players.end(), [&](const Player& p) { return p.id == id; }) ||
        entry_exists(players_dir / id);
    if (!taken) return id;
  }
}

bool is_space(char32_t code) { return code == ' ' || code == 0x3000 || code == 0xA0; }

// The rules every kept name meets: some text, not too long, no control
// character and no separator.
EntryProblem kept_name_problem(std::string_view name) {
  const std::optional<std::u32string> codes = decode_utf8(name);
  if (!codes) return EntryProblem::control;
  bool only_spaces = true;
  bool separator = false;
  for (const char32_t code : *codes) {
    if (code < 0x20 || (code >= 0x7F && code < 0xA0) || code == 0x2028 || code == 0x2029) {
      return EntryProblem::control;
    }
    separator = separator || code == '/' || code == '\\';
    only_spaces = only_spaces && is_space(code);
  }
  if (only_spaces) return EntryProblem::empty;
  if (codes->size() > PLAYER_NAME_MAX_CHARS) return EntryProblem::too_long;
  if (separator) return EntryProblem::separator;
  return EntryProblem::none;
}

// Two names are the same name when they are the same text in NFC.
bool same_name(std::string_view kept, std::string_view tidy) { return kept == tidy || to_nfc(kept) == tidy; }

// Study codes are the same whatever the case of their letters: "p017" is P017.
bool same_code(std::string_view a, std::string_view b) {
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return upper(x) == upper(y); });
}

// Why `name` (tidied) or `code` cannot be the entries of player `id` (empty: a
// new player) among `players`: the problem and the field it is about.
std::pair<EntryProblem, EntryField> entry_problem(const std::vector<Player>& players, std::string_view id,
                                                  const std::optional<std::string>& name,
                                                  const std::optional<std::string_view>& code) {
  if (name) {
    if (const EntryProblem problem = check_name(*name); problem != EntryProblem::none) {
      return {problem, EntryField::name};
    }
    if (std::any_of(players.begin(), players.end(),
                    [&](const Player& p) { return p.id != id && same_name(p.name, *name); })) {
      return {EntryProblem::taken, EntryField::name};
    }
  }
  if (code) {
    if (const EntryProblem problem = check_study_code(*code); problem != EntryProblem::none) {
      return {problem, EntryField::code};
    }
    if (!code->empty() && std::any_of(players.begin(), players.end(), [&](const Player& p) {
          return p.id != id && same_code(p.code, *code);
        })) {
      return {EntryProblem::taken, EntryField::code};
    }
  }
  return {EntryProblem::none, EntryField::none};
}

// `name`, or where another player has it, the same with the first free number
// behind it ("김영희 2"), cut to fit the longest name.
std::string free_name(const std::string& name, const std::vector<Player>& players) {
  const auto taken = [&](std::string_view candidate) {
    return std::any_of(players.begin(), players.end(),
                       [&](const Player& p) { return same_name(p.name, candidate); });
  };
  if (!taken(name)) return name;
  const std::u32string codes = decode_utf8(name).value_or(std::u32string());
  for (int n = 2;; ++n) {
    const std::string number = " " + std::to_string(n);
    const size_t keep = std::min(codes.size(), PLAYER_NAME_MAX_CHARS - number.size());
    const std::string candidate = encode_utf8(std::u32string_view(codes).substr(0, keep)) + number;
    if (!taken(candidate)) return candidate;
  }
}

// `listed` with the players of the folders that it lacks behind it, under
// names of their own: a list brought back by a store that answered late beside
// the one made meanwhile, players loaded from a backup, an add cut off between
// its player's file and the list.
std::vector<Player> with_unlisted(std::vector<Player> listed, const fs::path& players_dir) {
  for (Player& player : players_in_folders(players_dir, listed)) {
    player.name = free_name(player.name, listed);
    listed.push_back(std::move(player));
  }
  return listed;
}

}  // namespace

bool is_player_id(std::string_view id) { return id_number(id).has_value() || is_drawn_id(id); }

std::string tidy_name(std::string_view name) {
  // Only ASCII spaces and the two-byte and three-byte spaces are trimmed.
  const auto starts_space = [](std::string_view text) -> size_t {
    if (text.starts_with(" ")) return 1;
    if (text.starts_with("\u00a0")) return 2;
    if (text.starts_with("\u3000")) return 3;
    return 0;
  };
  const auto ends_space = [](std::string_view text) -> size_t {
    if (text.ends_with(" ")) return 1;
    if (text.ends_with("\u00a0")) return 2;
    if (text.ends_with("\u3000")) return 3;
    return 0;
  };
  while (const size_t n = starts_space(name)) name.remove_prefix(n);
  while (const size_t n = ends_space(name)) name.remove_suffix(n);
  return to_nfc(name);
}

EntryProblem check_name(std::string_view name) {
  if (const EntryProblem problem = kept_name_problem(name); problem != EntryProblem::none) return problem;
  const std::u32string codes = *decode_utf8(name);  // kept_name_problem refused text that is not UTF-8
  if (std::any_of(codes.begin(), codes.end(), refused_in_name)) return EntryProblem::invisible;
  return EntryProblem::none;
}

EntryProblem check_study_code(std::string_view code) {
  if (code.size() > STUDY_CODE_MAX_CHARS) return EntryProblem::too_long;
  for (const char c : code) {
    if (c == '/' || c == '\\') return EntryProblem::separator;
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return EntryProblem::control;
    const bool allowed =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    if (!allowed) return EntryProblem::code_form;
  }
  return EntryProblem::none;
}

PlayerRoster::PlayerRoster(fs::path log_dir) : log_dir_(std::move(log_dir)) {}

std::string PlayerRoster::load() {
  const fs::path file = players_dir() / PLAYER_LIST_FILE_NAME;
  ListRead read = read_list(file);
  if (read.missing) {
    // No list yet; or one deleted, whose players the folders still name.
    players_ = with_unlisted({}, players_dir());
    return {};
  }
  if (!read.damaged) {
    players_ = with_unlisted(std::move(read.players), players_dir());
    return {};
  }
  // Kept aside under a name no later damage overwrites, then rebuilt.
  fs::path aside;
  if (const FileStatus kept = set_aside(file, "damaged", aside); !kept.ok()) {
    players_ = with_unlisted({}, players_dir());
    return "the player list " + kept.error + "; the players were read from their folders";
  }
  players_ = with_unlisted({}, players_dir());
  const std::string error = replace_whole(file, list_json(players_));
  (void)keep_files(players_dir());
  return "the player list " + file.string() + " was damaged: kept as " + aside.string() + ", rebuilt with " +
         std::to_string(players_.size()) + " players from their folders" +
         (error.empty() ? "" : "; " + error);
}

const Player* PlayerRoster::find(std::string_view id) const {
  const auto found =
      std::find_if(players_.begin(), players_.end(), [&](const Player& p) { return p.id == id; });
  return found == players_.end() ? nullptr : &*found;
}

fs::path PlayerRoster::log_dir_of(std::string_view id) const {
  return id.empty() ? log_dir_ : players_dir() / std::string(id);
}

// Under the folder's lock: the list read afresh (another copy may have changed
// it), `apply` run on it, and the list and the touched player's own file
// replaced whole. `apply` returns the change and the player whose file to write
// (and whether they were removed).
template <typename Change>
RosterChange PlayerRoster::change(Change&& apply) {
  RosterChange result;
  if (FileStatus made = make_directories(players_dir()); !made.ok()) {
    result.error = made.error;
    return result;
  }
  const FolderLock folder(players_dir());
  if (!folder.locked()) {
    result.error = failure(players_dir(), errno);
    return result;
  }
  (void)load();
  std::vector<Player> players = players_;
  std::optional<std::pair<Player, bool>> touched;
  result = apply(players, touched);
  if (!result.ok() || !touched) return result;
  const fs::path own_dir = log_dir_of(touched->first.id);
  fs::path created;
  if (FileStatus made = make_directories(own_dir, &created); !made.ok()) {
    result.error = made.error;
    return result;
  }
  // The player's own file first: a list written without it could not be rebuilt.
  std::string error = replace_whole(own_dir / PLAYER_FILE_NAME, card_json(touched->first, touched->second));
  if (error.empty()) error = replace_whole(players_dir() / PLAYER_LIST_FILE_NAME, list_json(players));
  if (!error.empty()) {
    // A folder made for a new player who was not saved (a full disk) goes again.
    if (!created.empty()) {
      (void)remove_file(own_dir / PLAYER_FILE_NAME);
      remove_empty_folders(own_dir, created);
    }
    result.error = error;
    return result;
  }
  players_ = std::move(players);
  // Where files last only as long as the program (the browser), the store keeps
  // them; without one the change still holds while the program runs.
  (void)keep_files(players_dir());
  return result;
}

RosterChange PlayerRoster::add(std::string_view name, std::string_view code, std::string_view created,
                               LevelOrder levels) {
  const std::string tidy = tidy_name(name);
  return change([&](std::vector<Player>& players, std::optional<std::pair<Player, bool>>& touched) {
    RosterChange result;
    std::tie(result.problem, result.field) = entry_problem(players, "", tidy, code);
    if (result.problem != EntryProblem::none) return result;
    Player player{draw_player_id(players, players_dir()), tidy, std::string(code), std::string(created),
                  levels};
    result.id = player.id;
    players.push_back(player);
    touched.emplace(std::move(player), false);
    return result;
  });
}

RosterChange PlayerRoster::edit(std::string_view id, std::string_view name, std::string_view code,
                                std::optional<LevelOrder> levels) {
  return update(id, tidy_name(name), code, levels);
}

RosterChange PlayerRoster::rename(std::string_view id, std::string_view name) {
  return update(id, tidy_name(name), std::nullopt);
}

RosterChange PlayerRoster::set_code(std::string_view id, std::string_view code) {
  return update(id, std::nullopt, code);
}

RosterChange PlayerRoster::update(std::string_view id, const std::optional<std::string>& name,
                                  const std::optional<std::string_view>& code,
                                  std::optional<LevelOrder> levels) {
  return change([&](std::vector<Player>& players, std::optional<std::pair<Player, bool>>& touched) {
    RosterChange result;
    result.id = std::string(id);
    const auto player =
        std::find_if(players.begin(), players.end(), [&](const Player& p) { return p.id == id; });
    if (player == players.end()) {
      result.problem = EntryProblem::unknown_player;
      return result;
    }
    std::tie(result.problem, result.field) = entry_problem(players, id, name, code);
    if (result.problem != EntryProblem::none) return result;
    if (name) player->name = *name;
    if (code) player->code = std::string(*code);
    if (levels) player->levels = *levels;
    touched.emplace(*player, false);
    return result;
  });
}

RosterChange PlayerRoster::remove(std::string_view id) {
  return change([&](std::vector<Player>& players, std::optional<std::pair<Player, bool>>& touched) {
    RosterChange result;
    result.id = std::string(id);
    const auto player =
        std::find_if(players.begin(), players.end(), [&](const Player& p) { return p.id == id; });
    if (player == players.end()) {
      result.problem = EntryProblem::unknown_player;
      return result;
    }
    touched.emplace(*player, true);
    players.erase(player);
    return result;
  });
}

std::vector<std::string> PlayerRoster::recover(const std::optional<fs::path>& fallback_dir) {
  std::vector<std::string> problems;
  std::vector<fs::path> folders{log_dir_};
  if (fallback_dir && *fallback_dir != log_dir_) folders.push_back(*fallback_dir);
  if (entry_exists(players_dir())) {
    const FolderLock folder(players_dir());
    if (!folder.locked()) return {"players: " + failure(players_dir(), errno)};
    if (std::optional<std::string> error = finish_recorded_move(move_journal())) {
      problems.push_back("players: " + *error);
    }
    // A change killed between a player's own file and the list leaves the file
    // naming the player otherwise than the list; the list is what was saved.
    if (std::string damaged = load(); !damaged.empty()) problems.push_back(damaged);
    bool rewritten = false;
    for (const Player& player : players_) {
      const fs::path card = log_dir_of(player.id) / PLAYER_FILE_NAME;
      const std::optional<std::string> text = read_whole_file(card);
      if (!text) continue;  // none: nothing out of step
      const std::optional<nlohmann::json> object = read_json(*text);
      const std::optional<Player> named = object ? player_of(*object) : std::nullopt;
      if (named && named->name == player.name && named->code == player.code && !marked_removed(*object)) {
        continue;
      }
      const FileStatus status = replace_file(card, card_json(player, false));
      if (!status.ok()) problems.push_back("players: " + status.error);
      rewritten = rewritten || status.ok();
    }
    if (rewritten) (void)keep_files(players_dir());
  }
  // Temporary files of programs that were killed, wherever the logs and the players' files lie.
  for (size_t i = 0, roots = folders.size(); i < roots; ++i) {
    const fs::path players = folders[i] / PLAYERS_DIR_NAME;
    folders.push_back(players);
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(players, error)) {
      if (!entry.is_symlink(error) && entry.is_directory(error)) folders.push_back(entry.path());
    }
  }
  for (const fs::path& folder : folders) remove_stale_temporaries(folder);
  return problems;
}

}  // namespace boralmi
