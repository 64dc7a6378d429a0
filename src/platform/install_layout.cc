#include "platform/install_layout.h"

#include <system_error>

namespace boralmi {
namespace {

namespace fs = std::filesystem;

// The folder every copy of the program's files has.
constexpr std::string_view kAssetsDir = "assets";

// "/usr/bin/" as "/usr/bin"; the root stays "/".
fs::path without_trailing_separator(fs::path dir) {
  dir = dir.lexically_normal();
  if (!dir.has_filename() && dir.has_relative_path()) dir = dir.parent_path();
  return dir;
}

bool holds_assets(const fs::path& dir) {
  std::error_code error;
  return fs::is_directory(dir / kAssetsDir, error);
}

}  // namespace

InstallLayout locate_install(const fs::path& program_dir) {
  const fs::path beside = without_trailing_separator(program_dir);
  if (holds_assets(beside)) return {beside, false};
  const fs::path installed = without_trailing_separator(beside / INSTALLED_RESOURCE_DIR);
  if (holds_assets(installed)) return {installed, true};
  return {beside, false};
}

}  // namespace boralmi
