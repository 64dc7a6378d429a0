// The operating system's name, from the identifier the media layer reports.
#pragma once

#include <string>
#include <string_view>

namespace boralmi {

// "Windows", "macOS", "Linux", or the identifier unchanged.
std::string get_platform(std::string_view identifier);
bool is_windows(std::string_view identifier);
bool is_macos(std::string_view identifier);
bool is_linux(std::string_view identifier);

}  // namespace boralmi
