#include "content/language.h"

#include <algorithm>

namespace boralmi {

std::string LanguageManager::get_text(std::string_view key) const {
  for (const auto& row : TRANSLATIONS) {
    if (row.key == key) return std::string(row.text);
  }
  return std::string(key);
}

std::string LanguageManager::format_text(std::string_view key, std::string_view value) const {
  std::string text = get_text(key);
  if (const size_t at = text.find("{}"); at != std::string::npos) text.replace(at, 2, value);
  return text;
}

std::string LanguageManager::get_current_language() const { return current_language; }

std::string_view LanguageManager::get_title() const { return GAME_TITLE; }

std::string_view LanguageManager::get_subtitle() const { return GAME_SUBTITLE; }

std::string_view LanguageManager::get_license_text() const { return LICENSE_TEXT; }

std::vector<std::string_view> LanguageManager::get_license_lines() const {
  std::vector<std::string_view> lines;
  for (size_t start = 0; start < LICENSE_TEXT.size();) {
    const size_t end = std::min(LICENSE_TEXT.find('\n', start), LICENSE_TEXT.size());
    lines.push_back(LICENSE_TEXT.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace boralmi
