#include "shared/player_roster.h"

#include <fcntl.h>
#include <sys/file.h>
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

#include "platform/files.h"
#include "shared/answer_logger.h"
#include "shared/csv.h"
#include "shared/log_columns.h"
#include "shared/session_log.h"

namespace boralmi {
namespace {

namespace fs = std::filesystem;

std::string failure(const fs::path& path, int err) { return path.string() + ": " + std::strerror(err); }

// Owns one file descriptor, and the flock taken on it.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  bool lock() const {
    int result = 0;
    do {
      result = ::flock(fd_, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    return result == 0 || errno == ENOLCK || errno == EOPNOTSUPP;
  }

 private:
  int fd_;
};

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

std::optional<std::string> read_fd(int fd) {
  std::string text;
  char block[65536];
  for (off_t at = 0;;) {
    const ssize_t got = ::pread(fd, block, sizeof block, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) return text;
    text.append(block, static_cast<size_t>(got));
    at += got;
  }
}

std::optional<std::string> read_file(const fs::path& file) {
  Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::nullopt;
  return read_fd(fd.get());
}

void sync_folder(const fs::path& dir) {
  Descriptor fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) ::fsync(fd.get());
}

// Writes `bytes` to a new file beside `file`, flushed to the disk; its path, or
// an error line with nothing left behind.
struct Staged {
  fs::path temp;
  std::string error;
};
Staged stage(const fs::path& file, std::string_view bytes) {
  static int serial = 0;
  Staged staged;
  staged.temp = file;
  staged.temp += ".new-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
  Descriptor fd(::open(staged.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!fd.valid()) {
    staged.error = failure(staged.temp, errno);
    return staged;
  }
  if (!write_all(fd.get(), bytes) || ::fsync(fd.get()) != 0) {
    staged.error = failure(file, errno);
    ::unlink(staged.temp.c_str());
  }
  return staged;
}

// Replaces `file` whole: written beside it, then renamed over it.
std::string replace_file(const fs::path& file, std::string_view bytes) {
  Staged staged = stage(file, bytes);
  if (!staged.error.empty()) return staged.error;
  if (::rename(staged.temp.c_str(), file.c_str()) != 0) {
    const int err = errno;
    ::unlink(staged.temp.c_str());
    return failure(file, err);
  }
  sync_folder(file.parent_path());
  return {};
}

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

bool valid_player(const Player& player) {
  return is_player_id(player.id) && check_name(player.name) == EntryProblem::none &&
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
  std::optional<std::string> text = read_file(file);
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
    if (!is_player_id(id) || !entry.is_directory(error)) continue;
    if (std::any_of(known.begin(), known.end(), [&](const Player& p) { return p.id == id; })) continue;
    std::optional<std::string> text = read_file(entry.path() / PLAYER_FILE_NAME);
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

// Decodes one UTF-8 character at `at`; nothing for a malformed sequence.
std::optional<unsigned> next_char(std::string_view text, size_t& at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned first = byte(at);
  size_t length = first < 0x80           ? 1
                  : (first >> 5) == 0x6  ? 2
                  : (first >> 4) == 0xE  ? 3
                  : (first >> 3) == 0x1E ? 4
                                         : 0;
  if (length == 0 || at + length > text.size()) return std::nullopt;
  unsigned code = length == 1 ? first : first & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  static constexpr unsigned smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) return std::nullopt;
  at += length;
  return code;
}

bool is_space(unsigned code) { return code == ' ' || code == 0x3000 || code == 0xA0; }

// `name`, or where another player has it, the same with the first free number
// behind it ("김영희 2"), cut to fit the longest name.
std::string free_name(const std::string& name, const std::vector<Player>& players) {
  const auto taken = [&](std::string_view candidate) {
    return std::any_of(players.begin(), players.end(), [&](const Player& p) { return p.name == candidate; });
  };
  if (!taken(name)) return name;
  for (int n = 2;; ++n) {
    const std::string number = " " + std::to_string(n);
    std::string base;
    size_t chars = 0;
    for (size_t at = 0; at < name.size() && chars + number.size() < PLAYER_NAME_MAX_CHARS; ++chars) {
      const size_t from = at;
      if (!next_char(name, at)) break;
      base.append(name, from, at - from);
    }
    if (!taken(base + number)) return base + number;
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
  return std::string(name);
}

EntryProblem check_name(std::string_view name) {
  size_t chars = 0;
  bool only_spaces = true;
  bool separator = false;
  for (size_t at = 0; at < name.size();) {
    std::optional<unsigned> code = next_char(name, at);
    if (!code || *code < 0x20 || (*code >= 0x7F && *code < 0xA0) || *code == 0x2028 || *code == 0x2029) {
      return EntryProblem::control;
    }
    separator = separator || *code == '/' || *code == '\\';
    only_spaces = only_spaces && is_space(*code);
    ++chars;
  }
  if (only_spaces) return EntryProblem::empty;
  if (chars > PLAYER_NAME_MAX_CHARS) return EntryProblem::too_long;
  if (separator) return EntryProblem::separator;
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
    if (!fs::exists(aside)) break;
  }
  if (::rename(file.c_str(), aside.c_str()) != 0) {
    players_ = with_unlisted({}, players_dir());
    return "the player list " + failure(file, errno) + "; the players were read from their folders";
  }
  players_ = with_unlisted({}, players_dir());
  const std::string error = replace_file(file, list_json(players_));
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
  Descriptor folder(::open(players_dir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid() || !folder.lock()) {
    result.error = failure(players_dir(), errno);
    return result;
  }
  (void)load();
  std::vector<Player> players = players_;
  std::optional<std::pair<Player, bool>> touched;
  result = apply(players, touched);
  if (!result.ok() || !touched) return result;
  const fs::path own_dir = log_dir_of(touched->first.id);
  if (FileStatus made = make_directories(own_dir); !made.ok()) {
    result.error = made.error;
    return result;
  }
  // The player's own file first: a list written without it could not be rebuilt.
  std::string error =
      replace_file(own_dir / PLAYER_FILE_NAME, player_json(touched->first, true, touched->second) + "\n");
  if (error.empty()) error = replace_file(players_dir() / PLAYER_LIST_FILE_NAME, list_json(players));
  if (!error.empty()) {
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
    result.problem = check_name(tidy);
    if (result.problem == EntryProblem::none) result.problem = check_study_code(code);
    if (result.problem == EntryProblem::none &&
        std::any_of(players.begin(), players.end(), [&](const Player& p) { return p.name == tidy; })) {
      result.problem = EntryProblem::taken;
    }
    if (result.problem != EntryProblem::none) return result;
    Player player{draw_player_id(players, players_dir()), tidy, std::string(code), std::string(created)};
    result.id = player.id;
    players.push_back(player);
    touched.emplace(std::move(player), false);
    return result;
  });
}

RosterChange PlayerRoster::rename(std::string_view id, std::string_view name) {
  const std::string tidy = tidy_name(name);
  return change([&](std::vector<Player>& players, std::optional<std::pair<Player, bool>>& touched) {
    RosterChange result;
    result.id = std::string(id);
    const auto player =
        std::find_if(players.begin(), players.end(), [&](const Player& p) { return p.id == id; });
    result.problem = player == players.end() ? EntryProblem::unknown_player : check_name(tidy);
    if (result.problem == EntryProblem::none &&
        std::any_of(players.begin(), players.end(),
                    [&](const Player& p) { return p.name == tidy && p.id != id; })) {
      result.problem = EntryProblem::taken;
    }
    if (result.problem != EntryProblem::none) return result;
    player->name = tidy;
    touched.emplace(*player, false);
    return result;
  });
}

RosterChange PlayerRoster::set_code(std::string_view id, std::string_view code) {
  return change([&](std::vector<Player>& players, std::optional<std::pair<Player, bool>>& touched) {
    RosterChange result;
    result.id = std::string(id);
    const auto player =
        std::find_if(players.begin(), players.end(), [&](const Player& p) { return p.id == id; });
    result.problem = player == players.end() ? EntryProblem::unknown_player : check_study_code(code);
    if (result.problem != EntryProblem::none) return result;
    player->code = std::string(code);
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
// one is a record too (a line left unfinished). Well-formed records have fields.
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

// One log in both folders, locked while the move runs.
struct LogPair {
  LogPair(fs::path from_file, fs::path to_file) : from(std::move(from_file)), to(std::move(to_file)) {}
  fs::path from;
  fs::path to;
  Descriptor from_fd;
  Descriptor to_fd;
  std::string from_text;
  std::string to_text;
  bool to_exists = false;
};

std::string open_pair(LogPair& pair) {
  pair.from_fd = Descriptor(::open(pair.from.c_str(), O_RDONLY | O_CLOEXEC));
  if (!pair.from_fd.valid()) return errno == ENOENT ? std::string() : failure(pair.from, errno);
  std::optional<std::string> text = pair.from_fd.lock() ? read_fd(pair.from_fd.get()) : std::nullopt;
  if (!text) return failure(pair.from, errno);
  pair.from_text = std::move(*text);
  pair.to_fd = Descriptor(::open(pair.to.c_str(), O_RDONLY | O_CLOEXEC));
  if (!pair.to_fd.valid()) return errno == ENOENT ? std::string() : failure(pair.to, errno);
  pair.to_exists = true;
  text = pair.to_fd.lock() ? read_fd(pair.to_fd.get()) : std::nullopt;
  if (!text) return failure(pair.to, errno);
  pair.to_text = std::move(*text);
  return {};
}

// The target's text with `moved` at its end, behind the source's header where the
// target is new, and starting a line of its own.
std::string appended(const LogPair& pair, std::string_view header, std::string_view moved) {
  std::string text = pair.to_exists ? pair.to_text : std::string(header);
  if (!text.empty() && !text.ends_with("\r\n")) text += text.ends_with('\r') ? "\n" : "\r\n";
  text += moved;
  return text;
}

}  // namespace

std::optional<std::string> move_last_game(const fs::path& from_dir, const fs::path& to_dir,
                                          std::string_view session_file, std::string_view answers_file,
                                          MovedGame* moved) {
  if (moved) *moved = {};
  std::error_code same_error;
  if (fs::equivalent(from_dir, to_dir, same_error)) return std::nullopt;
  if (FileStatus made = make_directories(to_dir); !made.ok()) return made.error;
  LogPair sessions(from_dir / session_file, to_dir / session_file);
  LogPair answers(from_dir / answers_file, to_dir / answers_file);
  for (LogPair* pair : {&sessions, &answers}) {
    if (std::string error = open_pair(*pair); !error.empty()) return error;
  }
  // The newest well-formed session row, and the answer rows that name its start.
  const std::vector<RawRecord> session_rows = split_records(sessions.from_text, SESSION_LOG_COLUMNS.size());
  const auto last = std::find_if(session_rows.rbegin(), session_rows.rend(), [](const RawRecord& record) {
    return record.fields && !is_header(record, SESSION_LOG_COLUMNS) && record.bytes.ends_with("\r\n");
  });
  if (last == session_rows.rend()) return std::nullopt;
  const std::string started_at = (*last->fields)[column_index(SESSION_LOG_COLUMNS, "started_at")];

  std::string session_header, session_kept, answers_header, answers_kept, answers_moved;
  for (const RawRecord& record : session_rows) {
    if (&record == &*last) continue;
    if (session_header.empty() && &record == &session_rows.front() &&
        is_header(record, SESSION_LOG_COLUMNS)) {
      session_header = record.bytes;
    }
    session_kept += record.bytes;
  }
  const size_t join = column_index(ANSWER_LOG_COLUMNS, "session_started_at");
  const std::vector<RawRecord> answer_rows = split_records(answers.from_text, ANSWER_LOG_COLUMNS.size());
  int answer_count = 0;
  std::vector<std::string> answer_records;
  for (const RawRecord& record : answer_rows) {
    const bool header = &record == &answer_rows.front() && is_header(record, ANSWER_LOG_COLUMNS);
    if (header) answers_header = record.bytes;
    if (!header && record.fields && (*record.fields)[join] == started_at && record.bytes.ends_with("\r\n")) {
      answers_moved += record.bytes;
      answer_records.emplace_back(record.bytes);
      ++answer_count;
    } else {
      answers_kept += record.bytes;
    }
  }

  // Where the logs are a store's rows (the browser), the store moves them itself.
  std::vector<RowMove> row_moves{{sessions.from, sessions.to, {std::string(last->bytes)}}};
  if (answer_count > 0) row_moves.push_back({answers.from, answers.to, std::move(answer_records)});
  if (const std::optional<FileStatus> stored = move_stored_rows(row_moves)) {
    if (!stored->ok()) return stored->error;
    if (moved) *moved = {started_at, answer_count};
    return std::nullopt;
  }

  // Every new file written beside its old one before any takes its place.
  struct Replacement {
    fs::path file;
    std::string bytes;
    bool is_new;
    Staged staged{};
  };
  std::vector<Replacement> replacements;
  replacements.push_back({sessions.to, appended(sessions, session_header, last->bytes), !sessions.to_exists});
  if (answer_count > 0) {
    replacements.push_back(
        {answers.to, appended(answers, answers_header, answers_moved), !answers.to_exists});
  }
  replacements.push_back({sessions.from, session_kept, false});
  if (answer_count > 0) replacements.push_back({answers.from, answers_kept, false});
  const auto discard = [&] {
    for (Replacement& replacement : replacements) {
      if (!replacement.staged.temp.empty() && replacement.staged.error.empty())
        ::unlink(replacement.staged.temp.c_str());
    }
  };
  for (Replacement& replacement : replacements) {
    replacement.staged = stage(replacement.file, replacement.bytes);
    if (!replacement.staged.error.empty()) {
      discard();
      return replacement.staged.error;
    }
  }
  // The targets first: a stop between the steps leaves the game in both folders,
  // never in neither. A new target is linked, so it never overwrites a log that
  // another copy created meanwhile.
  for (size_t i = 0; i < replacements.size(); ++i) {
    Replacement& replacement = replacements[i];
    const int done = replacement.is_new ? ::link(replacement.staged.temp.c_str(), replacement.file.c_str())
                                        : ::rename(replacement.staged.temp.c_str(), replacement.file.c_str());
    const int err = errno;
    if (replacement.is_new) ::unlink(replacement.staged.temp.c_str());
    replacement.staged.temp.clear();
    if (done != 0) {
      discard();
      return failure(replacement.file, err);
    }
  }
  // The column descriptions go with the logs to a folder that has none yet.
  for (const std::string_view file : {session_file, answers_file}) {
    const fs::path sidecar = to_dir / sidecar_name(file);
    std::optional<std::string> text = read_file(from_dir / sidecar_name(file));
    if (text && !fs::exists(sidecar)) (void)replace_file(sidecar, *text);
  }
  sync_folder(to_dir);
  sync_folder(from_dir);
  if (moved) *moved = {started_at, answer_count};
  return std::nullopt;
}

}  // namespace boralmi
