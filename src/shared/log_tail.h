// Reading a CSV log from its end: the newest rows first, in blocks read
// backwards, so that the cost follows the rows wanted and not the file's size.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_access.h"
#include "shared/csv.h"

namespace boralmi {

// Rows of a log toward its start, one at a time. A row is well formed when it
// is one CSV record as csv_record writes it (CR LF after it, quotes in order)
// with exactly the log's columns; quoted fields may hold line breaks. Every
// other row is damaged: passed over and counted. Such are a last row cut off
// before its CR LF, rows of other column counts, rows with stray quotes, and a
// line longer than any row (a cut row that no CR LF followed for 256 KiB), which
// is stepped over without being held whole. The header (the first record of the
// file, when it names the columns) is neither. A missing or unreadable file, or
// one reached through a symbolic link, has no rows.
class LogTailReader {
 public:
  LogTailReader(const std::filesystem::path& file, std::span<const std::string_view> columns);
  // Reads the open file `fd`, which the caller keeps open (and locked, where it must be) meanwhile.
  LogTailReader(int fd, std::span<const std::string_view> columns);

  // The next well-formed row toward the start of the file; nothing at its start.
  std::optional<CsvRecord> previous();
  // Where the row previous() gave last lies in the file: the offset of its
  // first byte, and its size with its CR LF.
  uint64_t row_offset() const { return row_offset_; }
  uint64_t row_size() const { return row_size_; }

  // Damaged rows passed over so far.
  int damaged() const { return damaged_; }
  // Bytes read from the file so far.
  uint64_t bytes_read() const { return bytes_read_; }

 private:
  // Bytes between two CR LFs (or the file's start), and where they start.
  struct Piece {
    std::string text;
    uint64_t offset = 0;
    bool overlong = false;  // longer than any row: `text` is not kept
  };

  void start();
  std::optional<Piece> previous_piece();
  bool read_block();
  std::optional<CsvRecord> well_formed(const std::string& text) const;

  FileDescriptor owned_;  // the file, when the reader opened it
  int fd_ = -1;
  std::vector<std::string> columns_;
  std::string buffer_;           // the bytes from buffer_start_ not yet cut into pieces
  uint64_t buffer_start_ = 0;    // file offset of buffer_[0]
  std::vector<Piece> put_back_;  // pieces read ahead and returned; the last comes next
  bool has_pieces_ = false;      // the file's start is not yet reached
  bool cut_last_row_ = false;    // the file does not end in CR LF: its last piece is damaged
  bool skipping_ = false;        // the buffer's end is inside a line longer than any row
  int damaged_ = 0;
  uint64_t bytes_read_ = 0;
  uint64_t row_offset_ = 0;
  uint64_t row_size_ = 0;
};

// The last `count` well-formed rows of a log, in file order, and the damaged
// rows passed over on the way back to the first of them.
struct LogTail {
  std::vector<CsvRecord> rows;
  int damaged = 0;
};
LogTail read_last_rows(const std::filesystem::path& file, std::span<const std::string_view> columns,
                       size_t count);

}  // namespace boralmi
