#include "platform/platform_name.h"

namespace boralmi {

bool is_windows(std::string_view identifier) { return identifier.starts_with("win"); }
bool is_macos(std::string_view identifier) { return identifier.starts_with("darwin"); }
bool is_linux(std::string_view identifier) { return identifier.starts_with("linux"); }

std::string get_platform(std::string_view identifier) {
  if (is_windows(identifier)) return "Windows";
  if (is_macos(identifier)) return "macOS";
  if (is_linux(identifier)) return "Linux";
  return std::string(identifier);
}

}  // namespace boralmi
