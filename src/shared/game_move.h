// Moving a game from one folder's logs to another's (from the unnamed player's
// to a named one's, or between two players): its session row and its answer
// rows, which are the logs' last rows as a rule, go to the end of the same logs
// in the other folder. The cost follows what the game holds, not what the logs
// hold: the logs are read from their ends, the rows appended to the target, and
// the source cut back where they began.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace boralmi {

struct MovedGame {
  std::string started_at;  // the game moved; empty when there was none
  int answers = 0;
};

// Moves a game of the logs in `from_dir` (its row of `session_file` and its rows
// of `answers_file`, joined by the session's start time): the one that started
// at `started_at`, or the newest where that is empty; to the end of the same
// logs in `to_dir`: every other row of both folders' logs stays as it was. The
// move is recorded in `journal` (written whole) before any log changes, and the
// journal is removed when it is done, so a program killed at any point leaves a
// move that PlayerRoster::recover() completes. A row that the target log holds
// already is not added again, so a game moved twice (or half moved before) is
// there once. The rows go to the target in one write, flushed to the disk
// before the source changes; a failure (a full disk) before the journal
// changes nothing. Where the game's rows are the source log's last bytes, the
// source is cut back to where they began; where other rows came after them
// (another copy of the game wrote meanwhile), the source is written anew
// beside itself without them and put in its place. Returns an error line, or
// nothing when moved (or when there was no such game: `moved` then names none).
std::optional<std::string> move_last_game(const std::filesystem::path& journal,
                                          const std::filesystem::path& from_dir,
                                          const std::filesystem::path& to_dir, std::string_view session_file,
                                          std::string_view answers_file, std::string_view started_at = {},
                                          MovedGame* moved = nullptr);

// Carries out the move that `journal` records, where a program was killed
// midway, then removes the journal; nothing to do without one. A journal that
// cannot be read is kept aside as <journal>.damaged-<n>, and nothing moves.
// The caller holds the journal folder's FolderLock. An error line, or nothing.
std::optional<std::string> finish_recorded_move(const std::filesystem::path& journal);

}  // namespace boralmi
