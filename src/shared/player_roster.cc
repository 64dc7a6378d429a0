#include "shared/player_roster.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <tuple>
#include <utility>

#include "platform/file_access.h"
#include "platform/files.h"
#include "shared/answer_logger.h"
#include "shared/csv.h"
#include "shared/log_columns.h"
#include "shared/shared_session_logger.h"
#include "shared/unicode_text.h"

namespace boralmi {
namespace {

namespace fs = std::filesystem;

std::string failure(const fs::path& path, int err) { return file_failure(path, err).error; }

// Replaces `file` whole (file_access.h); an error line, empty on success.
std::string replace_whole(const fs::path& file, std::string_view bytes) {
  return replace_file(file, bytes).error;
}

// A folder opened and locked (flock) for the guard's life; not valid with errno set when it cannot be.
struct LockedFolder {
  explicit LockedFolder(const fs::path& dir) : fd(open_folder(dir)) {
    if (fd.valid() && !lock_exclusive(fd.get())) fd = FileDescriptor();
  }
  bool valid() const { return fd.valid(); }
  FileDescriptor fd;
};

// ---- The list's JSON: one object, "players", an array of objects of strings.

std::string player_json(const Player& player, bool with_removed, bool removed) {
  std::string out = "{\"id\": ";
  append_json_string(out, player.id);
  out += ", \"name\": ";
  append_json_string(out, player.name);
  out += ", \"code\": ";
  append_json_string(out, player.code);
  out += ", \"created\": ";
  append_json_string(out, player.created);
  if (with_removed) out += removed ? ", \"removed\": true" : ", \"removed\": false";
  out += "}";
  return out;
}

std::string list_json(const std::vector<Player>& players) {
  std::string out = "{\n  \"players\": [";
  for (size_t i = 0; i < players.size(); ++i) {
    out += i == 0 ? "\n    " : ",\n    ";
    out += player_json(players[i], false, false);
  }
  out += players.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return out;
}

// A reader of exactly the JSON this file writes, and of any other well-formed
// JSON of the same shape: members other than strings and booleans are refused.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  using Object = std::map<std::string, std::string>;  // booleans as "true"/"false"

  std::optional<Object> object() {
    Object members;
    if (!take('{')) return std::nullopt;
    if (take('}')) return members;
    do {
      std::optional<std::string> name = string();
      if (!name || !take(':')) return std::nullopt;
      std::optional<std::string> value = scalar();
      if (!value) return std::nullopt;
      members[*name] = *value;
    } while (take(','));
    if (!take('}')) return std::nullopt;
    return members;
  }

  // {"players": [object, ...]}
  std::optional<std::vector<Object>> list() {
    std::vector<Object> objects;
    if (!take('{')) return std::nullopt;
    std::optional<std::string> name = string();
    if (!name || *name != "players" || !take(':') || !take('[')) return std::nullopt;
    if (!take(']')) {
      do {
        std::optional<Object> object_read = object();
        if (!object_read) return std::nullopt;
        objects.push_back(std::move(*object_read));
      } while (take(','));
      if (!take(']')) return std::nullopt;
    }
    if (!take('}')) return std::nullopt;
    return objects;
  }

  bool at_end() {
    skip_space();
    return at_ == text_.size();
  }

 private:
  void skip_space() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t')) {
      ++at_;
    }
  }
  bool take(char c) {
    skip_space();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  std::optional<std::string> scalar() {
    skip_space();
    for (const std::string_view word : {std::string_view("true"), std::string_view("false")}) {
      if (text_.substr(at_, word.size()) == word) {
        at_ += word.size();
        return std::string(word);
      }
    }
    return string();
  }
  static void append_utf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  std::optional<unsigned> hex4() {
    if (at_ + 4 > text_.size()) return std::nullopt;
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[at_++];
      value <<= 4;
      if (c >= '0' && c <= '9') {
        value |= static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        value |= static_cast<unsigned>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        value |= static_cast<unsigned>(c - 'A' + 10);
      } else {
        return std::nullopt;
      }
    }
    return value;
  }
  std::optional<std::string> string() {
    if (!take('"')) return std::nullopt;
    std::string out;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return out;
      if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) return std::nullopt;
      const char escape = text_[at_++];
      switch (escape) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          std::optional<unsigned> code = hex4();
          if (!code) return std::nullopt;
          if (*code >= 0xD800 && *code < 0xDC00) {
            if (!(text_.substr(at_, 2) == "\\u")) return std::nullopt;
            at_ += 2;
            std::optional<unsigned> low = hex4();
            if (!low || *low < 0xDC00 || *low >= 0xE000) return std::nullopt;
            *code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
          } else if (*code >= 0xDC00 && *code < 0xE000) {
            return std::nullopt;
          }
          append_utf8(out, *code);
          break;
        }
        default:
          return std::nullopt;
      }
    }
    return std::nullopt;
  }

  std::string_view text_;
  size_t at_ = 0;
};

std::optional<Player> player_of(const JsonReader::Object& object) {
  Player player;
  const auto member = [&](const char* name) -> const std::string* {
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &found->second;
  };
  const std::string* id = member("id");
  const std::string* name = member("name");
  if (!id || !name) return std::nullopt;
  player.id = *id;
  player.name = *name;
  if (const std::string* code = member("code")) player.code = *code;
  if (const std::string* created = member("created")) player.created = *created;
  return player;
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
  JsonReader reader(*text);
  std::optional<std::vector<JsonReader::Object>> objects = reader.list();
  if (!objects || !reader.at_end()) {
    read.damaged = true;
    return read;
  }
  for (const JsonReader::Object& object : *objects) {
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
    JsonReader reader(*text);
    std::optional<JsonReader::Object> object = reader.object();
    if (!object || !reader.at_end()) continue;
    std::optional<Player> player = player_of(*object);
    if (!player || player->id != id || !valid_player(*player) || (*object)["removed"] == "true") continue;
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
    std::error_code error;
    const bool taken =
        std::any_of(players.begin(), players.end(), [&](const Player& p) { return p.id == id; }) ||
        fs::exists(players_dir / id, error);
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
  for (int n = 1;; ++n) {
    aside = file;
    aside += ".damaged-" + std::to_string(n);
    if (!entry_exists(aside)) break;
  }
  if (const FileDescriptor folder = open_folder(players_dir());
      !folder.valid() ||
      ::renameat(folder.get(), file.filename().c_str(), folder.get(), aside.filename().c_str()) != 0) {
    players_ = with_unlisted({}, players_dir());
    return "the player list " + failure(file, errno) + "; the players were read from their folders";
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
  const LockedFolder folder(players_dir());
  if (!folder.valid()) {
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
  std::string error =
      replace_whole(own_dir / PLAYER_FILE_NAME, player_json(touched->first, true, touched->second) + "\n");
  if (error.empty()) error = replace_whole(players_dir() / PLAYER_LIST_FILE_NAME, list_json(players));
  if (!error.empty()) {
    // A folder made for a new player who was not saved (a full disk) goes again.
    if (!created.empty()) {
      if (const FileDescriptor own = open_folder(own_dir); own.valid()) {
        ::unlinkat(own.get(), std::string(PLAYER_FILE_NAME).c_str(), 0);
      }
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

RosterChange PlayerRoster::add(std::string_view name, std::string_view code, std::string_view created) {
  const std::string tidy = tidy_name(name);
  return change([&](std::vector<Player>& players, std::optional<std::pair<Player, bool>>& touched) {
    RosterChange result;
    std::tie(result.problem, result.field) = entry_problem(players, "", tidy, code);
    if (result.problem != EntryProblem::none) return result;
    Player player{draw_player_id(players, players_dir()), tidy, std::string(code), std::string(created)};
    result.id = player.id;
    players.push_back(player);
    touched.emplace(std::move(player), false);
    return result;
  });
}

RosterChange PlayerRoster::edit(std::string_view id, std::string_view name, std::string_view code) {
  return update(id, tidy_name(name), code);
}

RosterChange PlayerRoster::rename(std::string_view id, std::string_view name) {
  return update(id, tidy_name(name), std::nullopt);
}

RosterChange PlayerRoster::set_code(std::string_view id, std::string_view code) {
  return update(id, std::nullopt, code);
}

RosterChange PlayerRoster::update(std::string_view id, const std::optional<std::string>& name,
                                  const std::optional<std::string_view>& code) {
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

namespace {

// One record of a log file as it stands, bytes and fields.
struct RawRecord {
  std::string_view bytes;  // CR LF included
  std::optional<CsvRecord> fields;
};

// The records of `text`, each up to a CR LF outside quotes; a last piece without
// one is a record too (a line left unfinished). Well-formed records of `columns`
// fields have their fields; with `columns` 0 none is parsed.
std::vector<RawRecord> split_records(std::string_view text, size_t columns) {
  std::vector<RawRecord> records;
  size_t start = 0;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') quoted = !quoted;
    if (quoted || text[i] != '\r' || i + 1 >= text.size() || text[i + 1] != '\n') continue;
    records.push_back({text.substr(start, i + 2 - start), std::nullopt});
    start = i + 2;
    ++i;
  }
  if (start < text.size()) records.push_back({text.substr(start), std::nullopt});
  if (columns == 0) return records;  // only the bytes wanted
  for (RawRecord& record : records) {
    std::optional<std::vector<CsvRecord>> parsed = parse_csv(record.bytes);
    if (parsed && parsed->size() == 1 && parsed->front().size() == columns) record.fields = parsed->front();
  }
  return records;
}

template <size_t N>
size_t column_index(const std::array<std::string_view, N>& columns, std::string_view name) {
  return static_cast<size_t>(std::find(columns.begin(), columns.end(), name) - columns.begin());
}

template <size_t N>
bool is_header(const RawRecord& record, const std::array<std::string_view, N>& columns) {
  return record.fields && std::equal(columns.begin(), columns.end(), record.fields->begin());
}

// A log file opened and locked against its writers, and its bytes; `exists`
// false when there is none.
struct LockedLog {
  fs::path file;
  FileDescriptor fd;
  bool exists = false;
  std::string text;
};

// Opens, locks and reads `file`; an error line, empty when read or missing.
std::string open_log(const fs::path& file, LockedLog& log) {
  log = LockedLog{file, FileDescriptor(), false, {}};
  for (int attempt = 0; attempt < 3; ++attempt) {
    log.fd = open_file(file, O_RDONLY);
    if (!log.fd.valid()) return errno == ENOENT ? std::string() : failure(file, errno);
    if (!lock_exclusive(log.fd.get())) return failure(file, errno);
    struct stat info {};
    // Replaced while this waited for the lock: the file now in its place is the log.
    if (::fstat(log.fd.get(), &info) == 0 && info.st_nlink == 0) continue;
    std::optional<std::string> text = read_all(log.fd.get());
    if (!text) return failure(file, errno);
    log.text = std::move(*text);
    log.exists = true;
    return {};
  }
  return failure(file, EAGAIN);
}

// A move as its journal records it: the rows are the bytes of the source logs.
struct MoveRecord {
  fs::path from_dir;
  fs::path to_dir;
  std::string session_file;
  std::string answers_file;
  std::string started_at;
  std::string session_rows;  // the game's session row, its CR LF included
  std::string answer_rows;   // its answer rows, each with its CR LF, in file order
};

std::string journal_json(const MoveRecord& move) {
  std::string out = "{";
  const std::pair<const char*, std::string> members[] = {
      {"from", move.from_dir.string()}, {"to", move.to_dir.string()},    {"sessions", move.session_file},
      {"answers", move.answers_file},   {"started_at", move.started_at}, {"session_rows", move.session_rows},
      {"answer_rows", move.answer_rows}};
  for (const auto& [name, value] : members) {
    out += out.size() == 1 ? "\n  " : ",\n  ";
    append_json_string(out, name);
    out += ": ";
    append_json_string(out, value);
  }
  out += "\n}\n";
  return out;
}

// A plain file name: no folder, no way out of the folder it is in.
bool plain_file_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\\') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::optional<MoveRecord> read_journal(std::string_view text) {
  JsonReader reader(text);
  std::optional<JsonReader::Object> object = reader.object();
  if (!object || !reader.at_end()) return std::nullopt;
  MoveRecord move;
  for (const auto& [name, field] :
       std::initializer_list<std::pair<const char*, std::string*>>{{"sessions", &move.session_file},
                                                                   {"answers", &move.answers_file},
                                                                   {"started_at", &move.started_at},
                                                                   {"session_rows", &move.session_rows},
                                                                   {"answer_rows", &move.answer_rows}}) {
    const auto found = object->find(name);
    if (found == object->end()) return std::nullopt;
    *field = found->second;
  }
  const auto from = object->find("from");
  const auto to = object->find("to");
  if (from == object->end() || to == object->end() || from->second.empty() || to->second.empty() ||
      !plain_file_name(move.session_file) || !plain_file_name(move.answers_file)) {
    return std::nullopt;
  }
  move.from_dir = from->second;
  move.to_dir = to->second;
  return move;
}

// The bytes of each record of `rows` (records as split_records cuts them).
std::vector<std::string_view> record_bytes(std::string_view rows) {
  std::vector<std::string_view> bytes;
  for (const RawRecord& record : split_records(rows, 0)) bytes.push_back(record.bytes);
  return bytes;
}

// `text` with a row cut off at its end ended, as the log writer ends one.
std::string with_cut_row_ended(std::string text) {
  if (text.empty() || text.ends_with('\n')) return text;
  const bool quoted = std::count(text.begin(), text.end(), '"') % 2 != 0;
  const RowEnd end = end_cut_row(
      std::string_view(text).substr(text.size() - std::min<size_t>(4, text.size())), text.size(), quoted);
  text.resize(end.keep);
  return text + end.before;
}

// Adds to the log `file` the rows of `rows` it does not hold yet, behind
// `header` where the log is new. An error line, empty when done.
std::string add_missing_rows(const fs::path& file, std::string_view header, std::string_view rows) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    LockedLog target;
    if (std::string error = open_log(file, target); !error.empty()) return error;
    const std::vector<RawRecord> present = split_records(target.text, 0);
    std::string missing;
    for (const std::string_view row : record_bytes(rows)) {
      const bool there = std::any_of(present.begin(), present.end(),
                                     [&](const RawRecord& record) { return record.bytes == row; });
      if (!there) missing += row;
    }
    if (missing.empty()) return {};
    const std::string text =
        with_cut_row_ended(target.exists ? std::move(target.text) : std::string(header)) + missing;
    StagedFile staged;
    if (FileStatus status = stage_file(file, text, staged); !status.ok()) return status.error;
    // A new log is linked, so it never overwrites one that another copy made meanwhile.
    const FileStatus committed = commit_staged(staged, !target.exists);
    if (committed.ok()) return {};
    if (target.exists || errno != EEXIST) return committed.error;
  }
  return failure(file, EEXIST);
}

// Takes every record equal to one of `rows` out of the log `file`. An error line, empty when done.
std::string take_out_rows(const fs::path& file, std::string_view rows) {
  LockedLog source;
  if (std::string error = open_log(file, source); !error.empty() || !source.exists) return error;
  const std::vector<std::string_view> taken = record_bytes(rows);
  std::string kept;
  bool changed = false;
  for (const RawRecord& record : split_records(source.text, 0)) {
    if (std::find(taken.begin(), taken.end(), record.bytes) != taken.end()) {
      changed = true;
    } else {
      kept += record.bytes;
    }
  }
  if (!changed) return {};
  StagedFile staged;
  if (FileStatus status = stage_file(file, kept, staged); !status.ok()) return status.error;
  return commit_staged(staged).error;
}

// Carries out `move`, from wherever a killed program left it: the rows added to
// the target logs where missing, then taken out of the source logs. Doing it
// again changes nothing more.
std::optional<std::string> apply_move(const MoveRecord& move) {
  if (FileStatus made = make_directories(move.to_dir); !made.ok()) return made.error;
  const std::string session_header = csv_record(std::span<const std::string_view>(SESSION_LOG_COLUMNS));
  const std::string answer_header = csv_record(std::span<const std::string_view>(ANSWER_LOG_COLUMNS));
  // The targets first: a stop between the steps leaves the game in both folders,
  // never in neither, and the journal says which way it goes.
  for (const auto& [file, header, rows] :
       {std::tuple(move.session_file, std::string_view(session_header), std::string_view(move.session_rows)),
        std::tuple(move.answers_file, std::string_view(answer_header), std::string_view(move.answer_rows))}) {
    if (rows.empty()) continue;
    if (std::string error = add_missing_rows(move.to_dir / file, header, rows); !error.empty()) return error;
  }
  for (const auto& [file, rows] : {std::pair(move.session_file, std::string_view(move.session_rows)),
                                   std::pair(move.answers_file, std::string_view(move.answer_rows))}) {
    if (rows.empty()) continue;
    if (std::string error = take_out_rows(move.from_dir / file, rows); !error.empty()) return error;
  }
  // The column descriptions go with the logs to a folder that has none yet.
  for (const std::string& file : {move.session_file, move.answers_file}) {
    const fs::path sidecar = move.to_dir / sidecar_name(file);
    std::optional<std::string> text = read_whole_file(move.from_dir / sidecar_name(file));
    if (text && !entry_exists(sidecar)) (void)replace_file(sidecar, *text);
  }
  sync_folder(move.to_dir);
  sync_folder(move.from_dir);
  return std::nullopt;
}

// Under the journal folder's lock: carries out the move its journal records, then removes the journal.
std::optional<std::string> finish_move_locked(const fs::path& journal) {
  std::optional<std::string> text = read_whole_file(journal);
  if (!text) return errno == ENOENT ? std::nullopt : std::optional(failure(journal, errno));
  std::optional<MoveRecord> move = read_journal(*text);
  const FileDescriptor folder = open_folder(journal.parent_path());
  if (!folder.valid()) return failure(journal.parent_path(), errno);
  if (!move) {
    // Kept for whoever looks into it; nothing moves.
    fs::path aside;
    for (int n = 1;; ++n) {
      aside = journal;
      aside += ".damaged-" + std::to_string(n);
      if (!entry_exists(aside)) break;
    }
    ::renameat(folder.get(), journal.filename().c_str(), folder.get(), aside.filename().c_str());
    return "the move journal " + journal.string() + " was damaged: kept as " + aside.string() +
           "; the game it named was not moved";
  }
  if (std::optional<std::string> error = apply_move(*move)) return error;
  if (::unlinkat(folder.get(), journal.filename().c_str(), 0) != 0) return failure(journal, errno);
  ::fsync(folder.get());
  return std::nullopt;
}

}  // namespace

std::optional<std::string> move_last_game(const fs::path& journal, const fs::path& from_dir,
                                          const fs::path& to_dir, std::string_view session_file,
                                          std::string_view answers_file, std::string_view started_at,
                                          MovedGame* moved) {
  if (moved) *moved = {};
  std::error_code same_error;
  if (fs::equivalent(from_dir, to_dir, same_error)) return std::nullopt;
  // One move at a time, and none while a roster change runs.
  if (FileStatus made = make_directories(journal.parent_path()); !made.ok()) return made.error;
  const LockedFolder folder(journal.parent_path());
  if (!folder.valid()) return failure(journal.parent_path(), errno);
  // A move that a killed program left is finished first: its game was the last one then.
  if (std::optional<std::string> error = finish_move_locked(journal)) return error;

  MoveRecord move{from_dir, to_dir, std::string(session_file), std::string(answers_file), {}, {}, {}};
  std::vector<RowMove> row_moves;
  {
    LockedLog sessions, answers;
    if (std::string error = open_log(from_dir / session_file, sessions); !error.empty()) return error;
    if (std::string error = open_log(from_dir / answers_file, answers); !error.empty()) return error;
    // The newest well-formed session row (of the game asked for), and the answer rows that name its start.
    const size_t start = column_index(SESSION_LOG_COLUMNS, "started_at");
    const std::vector<RawRecord> session_rows = split_records(sessions.text, SESSION_LOG_COLUMNS.size());
    const auto last = std::find_if(session_rows.rbegin(), session_rows.rend(), [&](const RawRecord& record) {
      return record.fields && !is_header(record, SESSION_LOG_COLUMNS) && record.bytes.ends_with("\r\n") &&
             (started_at.empty() || (*record.fields)[start] == started_at);
    });
    if (last == session_rows.rend()) return std::nullopt;
    move.started_at = (*last->fields)[start];
    move.session_rows = last->bytes;
    const size_t join = column_index(ANSWER_LOG_COLUMNS, "session_started_at");
    const std::vector<RawRecord> answer_rows = split_records(answers.text, ANSWER_LOG_COLUMNS.size());
    std::vector<std::string> answer_records;
    for (const RawRecord& record : answer_rows) {
      const bool header = &record == &answer_rows.front() && is_header(record, ANSWER_LOG_COLUMNS);
      if (!header && record.fields && (*record.fields)[join] == move.started_at &&
          record.bytes.ends_with("\r\n")) {
        move.answer_rows += record.bytes;
        answer_records.emplace_back(record.bytes);
      }
    }
    row_moves.push_back({sessions.file, to_dir / session_file, {move.session_rows}});
    if (!answer_records.empty()) row_moves.push_back({answers.file, to_dir / answers_file, answer_records});
  }
  const int answer_count = row_moves.size() > 1 ? static_cast<int>(row_moves[1].rows.size()) : 0;

  // Where the logs are a store's rows (the browser), the store moves them itself, in one step.
  if (const std::optional<FileStatus> stored = move_stored_rows(row_moves)) {
    if (!stored->ok()) return stored->error;
    if (moved) *moved = {move.started_at, answer_count};
    return std::nullopt;
  }

  // Recorded before any log changes: from here on the move is finished, now or at the next start.
  if (std::string error = replace_whole(journal, journal_json(move)); !error.empty()) return error;
  if (std::optional<std::string> error = finish_move_locked(journal)) return error;
  if (moved) *moved = {move.started_at, answer_count};
  return std::nullopt;
}

std::vector<std::string> PlayerRoster::recover(const std::optional<fs::path>& fallback_dir) {
  std::vector<std::string> problems;
  std::vector<fs::path> folders{log_dir_};
  if (fallback_dir && *fallback_dir != log_dir_) folders.push_back(*fallback_dir);
  if (entry_exists(players_dir())) {
    const LockedFolder folder(players_dir());
    if (!folder.valid()) return {"players: " + failure(players_dir(), errno)};
    if (std::optional<std::string> error = finish_move_locked(move_journal())) {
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
      JsonReader reader(*text);
      const std::optional<JsonReader::Object> object = reader.object();
      const std::optional<Player> named = object ? player_of(*object) : std::nullopt;
      const auto removed = object ? object->find("removed") : JsonReader::Object::const_iterator();
      if (named && named->name == player.name && named->code == player.code &&
          (removed == object->end() || removed->second != "true")) {
        continue;
      }
      const FileStatus status = replace_file(card, player_json(player, true, false) + "\n");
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
