#include "shared/csv.h"

namespace boralmi {
namespace {

template <typename Field>
std::string join_record(std::span<const Field> fields) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ',';
    line += csv_field(fields[i]);
  }
  line += "\r\n";
  return line;
}

}  // namespace

std::string csv_field(std::string_view value) {
  if (value.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(value);
  std::string quoted = "\"";
  for (char c : value) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string csv_record(std::span<const std::string> fields) { return join_record(fields); }
std::string csv_record(std::span<const std::string_view> fields) { return join_record(fields); }

std::optional<std::vector<CsvRecord>> parse_csv(std::string_view text) {
  std::vector<CsvRecord> records;
  CsvRecord record;
  std::string field;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '"') {
      if (!field.empty()) return std::nullopt;  // a quote inside an unquoted field
      for (++i;; ++i) {
        if (i >= text.size()) return std::nullopt;  // unterminated quotes
        if (text[i] != '"') {
          field += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          ++i;
          break;
        }
      }
      if (i < text.size() && text[i] != ',' && text[i] != '\r') return std::nullopt;
      continue;
    }
    if (text[i] == ',') {
      record.push_back(std::move(field));
      field.clear();
      ++i;
    } else if (text[i] == '\r') {
      if (i + 1 >= text.size() || text[i + 1] != '\n') return std::nullopt;
      record.push_back(std::move(field));
      field.clear();
      records.push_back(std::move(record));
      record.clear();
      i += 2;
    } else if (text[i] == '\n') {
      return std::nullopt;  // a bare LF
    } else {
      field += text[i++];
    }
  }
  if (!text.empty() && !text.ends_with("\r\n")) return std::nullopt;  // the last record lacks CR LF
  return records;
}

}  // namespace boralmi
