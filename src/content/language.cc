#include "content/language.h"

#include <utility>

namespace boralmi {

std::string LanguageManager::get_text(std::string_view key) const {
  for (const auto& row : TRANSLATIONS) {
    if (row.key == key) return std::string(row.text);
  }
  return std::string(key);
}

std::string LanguageManager::format_text(std::string_view key, std::string_view value) const {
  return format_text(key, {value});
}

std::string LanguageManager::format_text(std::string_view key,
                                         std::initializer_list<std::string_view> values) const {
  std::string text = get_text(key);
  size_t from = 0;
  for (const std::string_view value : values) {
    const size_t at = text.find("{}", from);
    if (at == std::string::npos) break;
    text.replace(at, 2, value);
    from = at + value.size();
  }
  return text;
}

std::string LanguageManager::get_current_language() const { return current_language; }

std::string_view LanguageManager::get_title() const { return GAME_TITLE; }

std::string_view LanguageManager::get_subtitle() const { return GAME_SUBTITLE; }

std::vector<std::string> LanguageManager::get_license_lines(bool keys) const {
  const std::string notes = get_text("guide_notes");
  std::vector<std::string> lines;
  for (const GuideLine& line : GUIDE_LINES) {
    if (line.keys_only && !keys) continue;
    std::string text(line.text);
    if (const size_t at = text.find("{}"); at != std::string::npos) text.replace(at, 2, notes);
    lines.push_back(std::move(text));
  }
  return lines;
}

std::string LanguageManager::get_license_text() const {
  std::string text;
  for (const std::string& line : get_license_lines()) text += line + "\n";
  return text;
}

}  // namespace boralmi
