#include "content/language.h"

namespace boralmi {

std::string LanguageManager::get_text(std::string_view key) const {
  for (const auto& row : TRANSLATIONS) {
    if (row.key == key) return std::string(row.text);
  }
  return std::string(key);
}

std::string LanguageManager::get_current_language() const { return current_language; }

std::string_view LanguageManager::get_title() const { return GAME_TITLE; }

std::string_view LanguageManager::get_subtitle() const { return GAME_SUBTITLE; }

std::string_view LanguageManager::get_license_text() const { return LICENSE_TEXT; }

}  // namespace boralmi
