// The logs' file services: directories with their parents, and appending one
// record to a shared file so that concurrent writers never interleave. On disk
// they follow no symbolic link (file_access.h); in the browser the logs are the
// page's log store's.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_access.h"

namespace boralmi {

// Creates `dir` and every missing parent; an existing directory is accepted.
// `created`, when given, gets the first directory this call made (empty: none).
FileStatus make_directories(const std::filesystem::path& dir, std::filesystem::path* created = nullptr);

// How a file that append_record creates gets its header: written to a temporary
// file and linked into place, or, where the file system has no hard links (FAT,
// exFAT), written in place under a lock on the folder. Tests choose `in_place`
// to run that second way on any file system.
enum class HeaderWrite { linked, in_place };

// Appends `record` to `file` in one write, under an exclusive flock. When this call
// creates the file, no other writer sees it without `header` as its first bytes, and
// a header that cannot be written takes the new file with it; a file that already
// exists, even an empty one, never gets the header. A record after a row left
// unfinished (by a writer killed mid-write) comes after that row is ended: a
// character cut in two taken off, a quoted field closed, CR LF; every CSV reader
// then reads the record as one of its own. A short write is a failure and is
// rolled back, so this call never leaves part of a record. A link on the way to
// `file`, or `file` itself a link, is an error.
FileStatus append_record(const std::filesystem::path& file, std::string_view header, std::string_view record,
                         HeaderWrite header_write = HeaderWrite::linked);

// Where files live only as long as the program (the browser's memory file
// system), keeps the small files under `dir` (the players' list and cards, not
// the logs, whose rows the log store keeps) in lasting storage, in place of
// what it kept of `dir` before, so that the next start finds them there; on
// disk there is nothing to do.
FileStatus keep_files(const std::filesystem::path& dir);

// Whole rows of one log that go to the end of the same log in another folder.
struct RowMove {
  std::filesystem::path from;     // the log file the rows are in
  std::filesystem::path to;       // the log file they go to
  std::vector<std::string> rows;  // each with its CR LF, as in `from`
};
// Where logs are the rows of a store of their own (the browser's log store),
// moves every row of `moves` there in one step: all of them, or, with an error,
// none. Nothing where logs are plain files, which the caller rewrites itself.
std::optional<FileStatus> move_stored_rows(const std::vector<RowMove>& moves);

}  // namespace boralmi
