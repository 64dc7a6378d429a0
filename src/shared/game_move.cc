#include "shared/game_move.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <utility>
#include <vector>

#include "platform/file_access.h"
#include "platform/files.h"
#include "shared/answer_logger.h"
#include "shared/csv.h"
#include "shared/json.h"
#include "shared/log_columns.h"
#include "shared/log_tail.h"
#include "shared/shared_session_logger.h"
#include "shared/unicode_text.h"

namespace boralmi {
namespace {

namespace fs = std::filesystem;

std::string failure(const fs::path& path, int err) { return file_failure(path, err).error; }

// One of the game's two logs as the move sees it.
struct LogMove {
  std::string file;  // its name, the same in both folders
  std::string rows;  // the game's rows, each with its CR LF, in file order
  // Where the rows begin in the source, when they were its last bytes; none:
  // they are taken out of it one by one and the rest written anew.
  std::optional<uint64_t> cut;
  // The target's size when the move began (0: no log there yet), when it held
  // none of the rows and ended in a whole row; none: it is searched whole.
  std::optional<uint64_t> to_size;
};

// A move as its journal records it: the rows are the bytes of the source logs.
struct MoveRecord {
  fs::path from_dir;
  fs::path to_dir;
  std::string started_at;
  LogMove sessions;
  LogMove answers;
};

std::string header_of(std::span<const std::string_view> columns) { return csv_record(columns); }

template <size_t N>
size_t column_index(const std::array<std::string_view, N>& columns, std::string_view name) {
  return static_cast<size_t>(std::find(columns.begin(), columns.end(), name) - columns.begin());
}

// ---- The journal: one JSON object, its members one a line.

std::string journal_json(const MoveRecord& move) {
  JsonWriter json({.broken_levels = 1, .ascii = false});
  json.begin_object();
  json.key("from").string(move.from_dir.string()).key("to").string(move.to_dir.string());
  json.key("sessions").string(move.sessions.file).key("answers").string(move.answers.file);
  json.key("started_at").string(move.started_at);
  json.key("session_rows").string(move.sessions.rows).key("answer_rows").string(move.answers.rows);
  // Written only where the move found them so; a journal without them (as an
  // earlier version wrote it) is carried out by searching the logs whole.
  for (const auto& [name, value] :
       {std::pair("sessions_cut", move.sessions.cut), std::pair("answers_cut", move.answers.cut),
        std::pair("to_sessions_size", move.sessions.to_size),
        std::pair("to_answers_size", move.answers.to_size)}) {
    if (value) json.key(name).integer(static_cast<long long>(*value));
  }
  json.end_object();
  return json.text() + "\n";
}

// A plain file name: no folder, no way out of the folder it is in.
bool plain_file_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\\') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::optional<MoveRecord> read_journal(std::string_view text) {
  const std::optional<nlohmann::json> value = read_json(text);
  if (!value || !value->is_object()) return std::nullopt;
  const auto text_of = [&](const char* name) -> std::optional<std::string> {
    const auto found = value->find(name);
    if (found == value->end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
  };
  const auto offset_of = [&](const char* name) -> std::optional<uint64_t> {
    const auto found = value->find(name);
    if (found == value->end() || !found->is_number_unsigned()) return std::nullopt;
    return found->get<uint64_t>();
  };
  const std::optional<std::string> from = text_of("from"), to = text_of("to"), sessions = text_of("sessions"),
                                   answers = text_of("answers"), started_at = text_of("started_at"),
                                   session_rows = text_of("session_rows"),
                                   answer_rows = text_of("answer_rows");
  if (!from || !to || !sessions || !answers || !started_at || !session_rows || !answer_rows ||
      from->empty() || to->empty() || !plain_file_name(*sessions) || !plain_file_name(*answers)) {
    return std::nullopt;
  }
  return MoveRecord{*from,
                    *to,
                    *started_at,
                    {*sessions, *session_rows, offset_of("sessions_cut"), offset_of("to_sessions_size")},
                    {*answers, *answer_rows, offset_of("answers_cut"), offset_of("to_answers_size")}};
}

// ---- Rows found by their bytes, where a log is searched whole.

// The records of `text`, each up to a CR LF outside quotes; a last piece
// without one is a record too (a line left unfinished).
std::vector<std::string_view> split_records(std::string_view text) {
  std::vector<std::string_view> records;
  size_t start = 0;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') quoted = !quoted;
    if (quoted || text[i] != '\r' || i + 1 >= text.size() || text[i + 1] != '\n') continue;
    records.push_back(text.substr(start, i + 2 - start));
    start = i + 2;
    ++i;
  }
  if (start < text.size()) records.push_back(text.substr(start));
  return records;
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

// Writes `text` beside the locked `file` and puts it in the file's place.
std::string rewrite(const fs::path& file, std::string_view text) {
  StagedFile staged;
  if (FileStatus status = stage_file(file, text, staged); !status.ok()) return status.error;
  return commit_staged(staged).error;
}

// Adds to the locked log `file` the rows of `rows` it does not hold anywhere,
// the whole log written anew. An error line, empty when done.
std::string add_missing_rows(const LockedFile& target, const fs::path& file, std::string_view rows) {
  const std::optional<std::string> text = target.read(0);
  if (!text) return failure(file, errno);
  const std::vector<std::string_view> present = split_records(*text);
  std::string missing;
  for (const std::string_view row : split_records(rows)) {
    if (std::find(present.begin(), present.end(), row) == present.end()) missing += row;
  }
  if (missing.empty()) return {};
  return rewrite(file, with_cut_row_ended(*text) + missing);
}

// Takes every record equal to one of `rows` out of the locked log `file`, the
// rest written anew. An error line, empty when done.
std::string take_out_rows(const LockedFile& source, const fs::path& file, std::string_view rows) {
  const std::optional<std::string> text = source.read(0);
  if (!text) return failure(file, errno);
  const std::vector<std::string_view> taken = split_records(rows);
  std::string kept;
  bool changed = false;
  for (const std::string_view record : split_records(*text)) {
    if (std::find(taken.begin(), taken.end(), record) != taken.end()) {
      changed = true;
    } else {
      kept += record;
    }
  }
  return changed ? rewrite(file, kept) : std::string();
}

// ---- The two steps of a move, each of which may be run again.

// Puts the game's rows of `log` at the end of the target log `file`, unless
// they are there. Where the journal gives the target's size before the move,
// only what follows it is looked at: none of the rows yet, or the first of
// them (a write cut short by a kill) is completed; rows of another copy of the
// game written behind it since send the log to the search.
std::string add_to_target(const fs::path& file, std::string_view header, const LogMove& log) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    LockedFile target;
    if (FileStatus opened = target.open(file); !opened.ok()) return opened.error;
    if (!target.exists()) {
      // A new log appears whole and is linked, so it never overwrites one that another copy made meanwhile.
      StagedFile staged;
      if (FileStatus status = stage_file(file, std::string(header) + log.rows, staged); !status.ok()) {
        return status.error;
      }
      const FileStatus committed = commit_staged(staged, true);
      if (committed.ok() || errno != EEXIST) return committed.error;
      continue;
    }
    if (!log.to_size) return add_missing_rows(target, file, log.rows);
    const std::optional<uint64_t> size = target.size();
    if (!size) return failure(file, errno);
    if (*size < *log.to_size) return add_missing_rows(target, file, log.rows);
    const std::optional<std::string> after = target.read(*log.to_size);
    if (!after) return failure(file, errno);
    const std::string meant = (*log.to_size == 0 ? std::string(header) : std::string()) + log.rows;
    if (after->starts_with(meant)) return {};
    if (std::string_view(meant).starts_with(*after)) {
      return target.append(std::string_view(meant).substr(after->size())).error;
    }
    return add_missing_rows(target, file, log.rows);
  }
  return failure(file, EEXIST);
}

// Takes the game's rows of `log` out of the source log `file`. Where they were
// its last bytes they still start at the cut, unless this step was done
// already (nothing but appends reaches a log between moves, which the
// journal's lock keeps one at a time): the log is cut back there, or, with
// rows of another copy of the game behind them, written anew without them.
std::string take_from_source(const fs::path& file, const LogMove& log) {
  LockedFile source;
  if (FileStatus opened = source.open(file); !opened.ok() || !source.exists()) return opened.error;
  if (!log.cut) return take_out_rows(source, file, log.rows);
  const std::optional<uint64_t> size = source.size();
  if (!size) return failure(file, errno);
  const uint64_t end = *log.cut + log.rows.size();
  if (*size < end) return {};
  const std::optional<std::string> there = source.read(*log.cut, log.rows.size());
  if (!there) return failure(file, errno);
  if (*there != log.rows) return {};
  if (*size == end) return source.truncate(*log.cut).error;
  return take_out_rows(source, file, log.rows);
}

// Carries out `move`, from wherever a killed program left it: the rows added to
// the target logs where missing, then taken out of the source logs. Doing it
// again changes nothing more.
std::optional<std::string> apply_move(const MoveRecord& move) {
  if (FileStatus made = make_directories(move.to_dir); !made.ok()) return made.error;
  const std::pair<const LogMove*, std::string> logs[] = {{&move.sessions, header_of(SESSION_LOG_COLUMNS)},
                                                         {&move.answers, header_of(ANSWER_LOG_COLUMNS)}};
  // The targets first: a stop between the steps leaves the game in both folders,
  // never in neither, and the journal says which way it goes.
  for (const auto& [log, header] : logs) {
    if (log->rows.empty()) continue;
    if (std::string error = add_to_target(move.to_dir / log->file, header, *log); !error.empty())
      return error;
  }
  for (const auto& [log, header] : logs) {
    if (log->rows.empty()) continue;
    if (std::string error = take_from_source(move.from_dir / log->file, *log); !error.empty()) return error;
  }
  // The column descriptions go with the logs to a folder that has none yet.
  for (const std::string& file : {move.sessions.file, move.answers.file}) {
    const fs::path sidecar = move.to_dir / sidecar_name(file);
    std::optional<std::string> text = read_whole_file(move.from_dir / sidecar_name(file));
    if (text && !entry_exists(sidecar)) (void)replace_file(sidecar, *text);
  }
  sync_folder(move.to_dir);
  sync_folder(move.from_dir);
  return std::nullopt;
}

// ---- Finding the game.

// The count in `text`, a field as the logger writes it; nothing for any other text.
std::optional<size_t> count_of(std::string_view text) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  return std::stoul(std::string(text));
}

// Reads the game's session row from the end of the locked log `sessions`: the
// newest well-formed row, or the one that started at `started_at`. Nothing
// when there is none; the answers it counts in `answers`, where it says.
std::optional<std::string> find_session(const LockedFile& sessions, std::string_view started_at,
                                        MoveRecord& move, std::optional<size_t>& answers,
                                        std::string& error) {
  LogTailReader reader(sessions.fd(), SESSION_LOG_COLUMNS);
  const size_t start = column_index(SESSION_LOG_COLUMNS, "started_at");
  const auto wanted = [&](const CsvRecord& row) {
    // A header amid the log (two logs put together by hand) is no game.
    return !std::equal(row.begin(), row.end(), SESSION_LOG_COLUMNS.begin()) &&
           (started_at.empty() || row[start] == started_at);
  };
  std::optional<CsvRecord> row;
  do {
    row = reader.previous();
  } while (row && !wanted(*row));
  if (!row) return std::nullopt;
  const std::optional<std::string> bytes = sessions.read(reader.row_offset(), reader.row_size());
  const std::optional<uint64_t> size = sessions.size();
  if (!bytes || !size) {
    error = failure(move.from_dir / move.sessions.file, errno);
    return std::nullopt;
  }
  move.started_at = (*row)[start];
  move.sessions.rows = *bytes;
  if (reader.row_offset() + reader.row_size() == *size) move.sessions.cut = reader.row_offset();
  const std::optional<size_t> right = count_of((*row)[column_index(SESSION_LOG_COLUMNS, "correct_actions")]);
  const std::optional<size_t> wrong = count_of((*row)[column_index(SESSION_LOG_COLUMNS, "wrong_actions")]);
  if (right && wrong) answers = *right + *wrong;
  return move.started_at;
}

// Reads the game's answer rows from the end of the locked log `answers`, back
// to its first answer (or as many as its session row counts; else to the
// log's start). An error line, empty when read.
std::string find_answers(const LockedFile& answers, std::optional<size_t> count, MoveRecord& move,
                         std::vector<std::string>& rows) {
  if (count == 0) return {};
  LogTailReader reader(answers.fd(), ANSWER_LOG_COLUMNS);
  const size_t join = column_index(ANSWER_LOG_COLUMNS, "session_started_at");
  const size_t number = column_index(ANSWER_LOG_COLUMNS, "answer_number");
  std::vector<std::pair<uint64_t, uint64_t>> places;  // offset and size, newest first
  while (const std::optional<CsvRecord> row = reader.previous()) {
    if ((*row)[join] != move.started_at) continue;
    places.emplace_back(reader.row_offset(), reader.row_size());
    if ((*row)[number] == "1" || places.size() == count) break;
  }
  std::reverse(places.begin(), places.end());
  const fs::path file = move.from_dir / move.answers.file;
  for (const auto& [offset, size] : places) {
    std::optional<std::string> bytes = answers.read(offset, size);
    if (!bytes) return failure(file, errno);
    move.answers.rows += *bytes;
    rows.push_back(std::move(*bytes));
  }
  const std::optional<uint64_t> size = answers.size();
  if (!size) return failure(file, errno);
  if (!places.empty() && places.front().first + move.answers.rows.size() == *size) {
    move.answers.cut = places.front().first;
  }
  return {};
}

// Whether the locked `log` holds `row` as one of its records.
bool holds_row(const LockedFile& log, std::string_view row) {
  const std::optional<std::string> text = log.read(0);
  if (!text) return false;
  const std::vector<std::string_view> records = split_records(*text);
  return std::find(records.begin(), records.end(), row) != records.end();
}

// Notes how each target log ends, so that the rows go straight behind it: its
// size where it ends in a whole row, 0 where there is none. A game whose
// session row the target holds already (half moved by an earlier version) is
// looked for there whole. An error line, empty when done.
std::string note_targets(MoveRecord& move) {
  bool half_moved = false;
  for (LogMove* log : {&move.sessions, &move.answers}) {
    LockedFile target;
    const fs::path file = move.to_dir / log->file;
    if (FileStatus opened = target.open(file); !opened.ok()) return opened.error;
    if (!target.exists()) {
      log->to_size = 0;
      continue;
    }
    if (log == &move.sessions && holds_row(target, log->rows)) half_moved = true;
    const std::optional<uint64_t> size = target.size();
    if (!size) return failure(file, errno);
    const std::optional<std::string> last = *size > 0 ? target.read(*size - 1, 1) : std::string("\n");
    if (!last) return failure(file, errno);
    if (*last == "\n") log->to_size = *size;
  }
  if (half_moved) move.sessions.to_size = move.answers.to_size = std::nullopt;
  return {};
}

}  // namespace

std::optional<std::string> finish_recorded_move(const fs::path& journal) {
  std::optional<std::string> text = read_whole_file(journal);
  if (!text) return errno == ENOENT ? std::nullopt : std::optional(failure(journal, errno));
  std::optional<MoveRecord> move = read_journal(*text);
  if (!move) {
    // Kept for whoever looks into it; nothing moves.
    fs::path aside;
    (void)set_aside(journal, "damaged", aside);
    return "the move journal " + journal.string() + " was damaged: kept as " + aside.string() +
           "; the game it named was not moved";
  }
  if (std::optional<std::string> error = apply_move(*move)) return error;
  if (FileStatus removed = remove_file(journal); !removed.ok()) return removed.error;
  return std::nullopt;
}

std::optional<std::string> move_last_game(const fs::path& journal, const fs::path& from_dir,
                                          const fs::path& to_dir, std::string_view session_file,
                                          std::string_view answers_file, std::string_view started_at,
                                          MovedGame* moved) {
  if (moved) *moved = {};
  std::error_code same_error;
  if (fs::equivalent(from_dir, to_dir, same_error)) return std::nullopt;
  // One move at a time, and none while a roster change runs.
  if (FileStatus made = make_directories(journal.parent_path()); !made.ok()) return made.error;
  const FolderLock folder(journal.parent_path());
  if (!folder.locked()) return failure(journal.parent_path(), errno);
  // A move that a killed program left is finished first: its game was the last one then.
  if (std::optional<std::string> error = finish_recorded_move(journal)) return error;

  MoveRecord move{
      from_dir, to_dir, {}, {std::string(session_file), {}, {}, {}}, {std::string(answers_file), {}, {}, {}}};
  std::vector<std::string> answer_rows;
  {
    LockedFile sessions, answers;
    if (FileStatus opened = sessions.open(from_dir / session_file); !opened.ok()) return opened.error;
    if (FileStatus opened = answers.open(from_dir / answers_file); !opened.ok()) return opened.error;
    if (!sessions.exists()) return std::nullopt;
    std::string error;
    std::optional<size_t> count;
    if (!find_session(sessions, started_at, move, count, error)) {
      return error.empty() ? std::nullopt : std::optional(error);
    }
    if (answers.exists()) {
      if (std::string failed = find_answers(answers, count, move, answer_rows); !failed.empty())
        return failed;
    }
  }
  std::vector<RowMove> row_moves{{from_dir / session_file, to_dir / session_file, {move.sessions.rows}}};
  if (!answer_rows.empty())
    row_moves.push_back({from_dir / answers_file, to_dir / answers_file, answer_rows});
  const int answer_count = static_cast<int>(answer_rows.size());

  // Where the logs are a store's rows (the browser), the store moves them itself, in one step.
  if (const std::optional<FileStatus> stored = move_stored_rows(row_moves)) {
    if (!stored->ok()) return stored->error;
    if (moved) *moved = {move.started_at, answer_count};
    return std::nullopt;
  }

  // The journal holds text only: rows or folders that are not UTF-8 (a log
  // saved in another encoding, by hand) stay where they are.
  for (const std::string& text :
       {move.sessions.rows, move.answers.rows, from_dir.string(), to_dir.string()}) {
    if (!decode_utf8(text)) {
      return "the game of " + move.started_at + " in " + from_dir.string() +
             " was not moved: its rows or folders are not UTF-8 text";
    }
  }
  if (std::string error = note_targets(move); !error.empty()) return error;
  // Recorded before any log changes: from here on the move is finished, now or at the next start.
  if (FileStatus recorded = replace_file(journal, journal_json(move)); !recorded.ok()) return recorded.error;
  if (std::optional<std::string> error = finish_recorded_move(journal)) return error;
  if (moved) *moved = {move.started_at, answer_count};
  return std::nullopt;
}

}  // namespace boralmi
