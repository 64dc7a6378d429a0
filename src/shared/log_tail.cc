#include "shared/log_tail.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace boralmi {
namespace {

constexpr uint64_t kBlockBytes = 64 * 1024;
// No row of either log comes near this; a piece without a CR LF for longer is a
// damaged line, stepped over.
constexpr size_t kMaxRowBytes = 256 * 1024;

bool odd_quotes(const std::string& text) { return std::count(text.begin(), text.end(), '"') % 2 != 0; }

}  // namespace

LogTailReader::LogTailReader(const std::filesystem::path& file, std::span<const std::string_view> columns)
    : owned_(open_file(file, O_RDONLY)), fd_(owned_.get()), columns_(columns.begin(), columns.end()) {
  start();
}

LogTailReader::LogTailReader(int fd, std::span<const std::string_view> columns)
    : fd_(fd), columns_(columns.begin(), columns.end()) {
  start();
}

void LogTailReader::start() {
  struct stat info {};
  if (fd_ < 0 || ::fstat(fd_, &info) != 0 || info.st_size <= 0) return;
  buffer_start_ = static_cast<uint64_t>(info.st_size);
  if (!read_block()) return;
  if (buffer_.ends_with("\r\n")) {
    buffer_.resize(buffer_.size() - 2);
  } else {
    cut_last_row_ = true;
  }
  has_pieces_ = true;
}

bool LogTailReader::read_block() {
  const auto length = static_cast<size_t>(std::min(kBlockBytes, buffer_start_));
  std::string block(length, '\0');
  for (size_t got = 0; got < length;) {
    const ssize_t read = retry_on_eintr([&] {
      return ::pread(fd_, block.data() + got, length - got, static_cast<off_t>(buffer_start_ - length + got));
    });
    if (read <= 0) return false;
    got += static_cast<size_t>(read);
  }
  buffer_.insert(0, block);
  buffer_start_ -= length;
  bytes_read_ += length;
  return true;
}

std::optional<LogTailReader::Piece> LogTailReader::previous_piece() {
  if (!put_back_.empty()) {
    Piece piece = std::move(put_back_.back());
    put_back_.pop_back();
    return piece;
  }
  while (has_pieces_) {
    const size_t crlf = buffer_.rfind("\r\n");
    if (crlf != std::string::npos) {
      Piece piece{skipping_ ? std::string() : buffer_.substr(crlf + 2), buffer_start_ + crlf + 2, skipping_};
      buffer_.resize(crlf);
      skipping_ = false;
      return piece;
    }
    if (buffer_start_ == 0) {
      has_pieces_ = false;
      Piece piece{skipping_ ? std::string() : std::move(buffer_), 0, skipping_};
      buffer_.clear();
      return piece;
    }
    if (buffer_.size() > kMaxRowBytes) {
      // A line longer than any row: read on toward its start holding only its
      // first byte, which may end the CR LF before it.
      skipping_ = true;
      buffer_.resize(1);
    }
    if (!read_block()) {
      has_pieces_ = false;
      ++damaged_;
    }
  }
  return std::nullopt;
}

std::optional<CsvRecord> LogTailReader::well_formed(const std::string& text) const {
  auto records = parse_csv(text + "\r\n");
  if (!records || records->size() != 1 || (*records)[0].size() != columns_.size()) return std::nullopt;
  return std::move((*records)[0]);
}

std::optional<CsvRecord> LogTailReader::previous() {
  for (;;) {
    std::optional<Piece> piece = previous_piece();
    if (!piece) return std::nullopt;
    if (cut_last_row_ || piece->overlong) {
      cut_last_row_ = false;
      ++damaged_;
      continue;
    }
    std::optional<CsvRecord> record;
    uint64_t offset = piece->offset;
    if (!odd_quotes(piece->text)) {
      record = well_formed(piece->text);
    } else {
      // The row ends inside quotes, so a line break inside a quoted field came
      // before: join the pieces back to the one that opens those quotes.
      std::vector<Piece> earlier;
      size_t length = piece->text.size();
      while (length <= kMaxRowBytes) {
        std::optional<Piece> before = previous_piece();
        if (!before) break;
        length += before->text.size() + 2;
        earlier.push_back(std::move(*before));
        if (earlier.back().overlong) break;
        if (odd_quotes(earlier.back().text)) {
          std::string joined;
          for (auto it = earlier.rbegin(); it != earlier.rend(); ++it) joined += it->text + "\r\n";
          record = well_formed(joined + piece->text);
          break;
        }
      }
      if (record) {
        offset = earlier.back().offset;
      } else {
        // Not one row after all: this piece is damaged, the earlier ones are read again.
        for (auto it = earlier.rbegin(); it != earlier.rend(); ++it) put_back_.push_back(std::move(*it));
      }
    }
    if (offset == 0 && record && std::equal(record->begin(), record->end(), columns_.begin())) continue;
    if (record) {
      row_offset_ = offset;
      row_size_ = piece->offset + piece->text.size() + 2 - offset;
      return record;
    }
    ++damaged_;
  }
}

LogTail read_last_rows(const std::filesystem::path& file, std::span<const std::string_view> columns,
                       size_t count) {
  LogTailReader reader(file, columns);
  LogTail tail;
  while (tail.rows.size() < count) {
    std::optional<CsvRecord> row = reader.previous();
    if (!row) break;
    tail.rows.push_back(std::move(*row));
  }
  std::reverse(tail.rows.begin(), tail.rows.end());
  tail.damaged = reader.damaged();
  return tail;
}

}  // namespace boralmi
