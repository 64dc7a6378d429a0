/*
 * Gives Media its default speech object and its default settings store, a text file of key=value
 * lines in user_data_dir(). Loading and saving both reread the file, so nothing is cached between
 * calls. Without a user data directory, loading returns nothing and saving returns false.
 */
#include "platform/media.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace boralmi {

namespace {

constexpr std::string_view kSettingsFile = "settings.txt";

// The "key=value" lines of a settings file; a missing file has none.
std::vector<std::pair<std::string, std::string>> read_settings(const std::filesystem::path& path) {
  std::vector<std::pair<std::string, std::string>> settings;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t equals = line.find('=');
    // Splits at the first '=', so "a=b=c" gives key "a" and value "b=c". Lines without '=' are
    // skipped and therefore disappear at the next save.
    if (equals != std::string::npos) settings.emplace_back(line.substr(0, equals), line.substr(equals + 1));
  }
  return settings;
}

}  // namespace

Speech& Media::speech() {
  static Speech silent;
  return silent;
}

std::optional<std::string> Media::load_setting(std::string_view key) {
  const std::optional<std::string> dir = user_data_dir();
  if (!dir) return std::nullopt;
  for (const auto& [name, value] : read_settings(std::filesystem::path(*dir) / kSettingsFile)) {
    if (name == key) return value;
  }
  return std::nullopt;
}

bool Media::save_setting(std::string_view key, std::string_view value) {
  const std::optional<std::string> dir = user_data_dir();
  if (!dir) return false;
  const std::filesystem::path path = std::filesystem::path(*dir) / kSettingsFile;
  std::ostringstream text;
  bool written = false;
  for (const auto& [name, old] : read_settings(path)) {
    // Other keys keep their value and order; a key listed twice gets the new value on both lines.
    text << name << '=' << (name == key ? value : std::string_view(old)) << '\n';
    written = written || name == key;
  }
  if (!written) text << key << '=' << value << '\n';
  // The new file appears whole: written beside, then renamed over the old one.
  std::error_code error;
  // An error here is not checked: if the folder is missing, opening the temporary file fails and
  // returns false.
  std::filesystem::create_directories(*dir, error);
  const std::filesystem::path temporary = path.string() + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!(out << text.str()) || !out.flush()) return false;
  }
  std::filesystem::rename(temporary, path, error);
  return !error;
}

}  // namespace boralmi
