/*
 * Keeps settings as text lines in the per-user directory and supplies a voice that says nothing.
 * Loading and saving each parse the file afresh, with nothing cached between calls, so a save
 * carries over the other settings as they stand on disk.
 */
#include "platform/media.h"

#include <algorithm>
#include <filesystem>

#include "platform/file_access.h"

namespace boralmi {

namespace {

constexpr std::string_view kSettingsFile = "settings.txt";

// The "key=value" lines of a settings file; a missing file has none.
std::vector<std::pair<std::string, std::string>> read_settings(const std::filesystem::path& path) {
  std::vector<std::pair<std::string, std::string>> settings;
  const std::string text = read_whole_file(path).value_or("");
  for (size_t at = 0; at < text.size();) {
    // The cap at the text's size lets a last line without a newline count: in "a=1\nb=2" the
    // second line ends at 7, and `at` becomes 8, ending the loop.
    const size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line(text.data() + at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The first '=' splits, so "a=b=c" gives "a" and "b=c"; a line without one is dropped and
    // vanishes at the next save.
    const size_t equals = line.find('=');
    if (equals != std::string_view::npos)
      settings.emplace_back(line.substr(0, equals), line.substr(equals + 1));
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
  std::string text;
  bool written = false;
  for (const auto& [name, old] : read_settings(path)) {
    // Repeated lines of `key` all get the new value, so load_setting, which takes the first, finds
    // it.
    text.append(name).append("=").append(name == key ? value : std::string_view(old)).append("\n");
    written = written || name == key;
  }
  if (!written) text.append(key).append("=").append(value).append("\n");
  // The new file appears whole (replace_file writes it beside, then renames it over the old one).
  std::error_code error;
  std::filesystem::create_directories(*dir, error);
  return replace_file(path, text).ok();
}

}  // namespace boralmi
