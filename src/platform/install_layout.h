// Where the desktop program's own files lie: beside the program in the build
// folder, or in the data folder of the prefix it is installed under.
#pragma once

#include <filesystem>
#include <string_view>

namespace boralmi {

// The program's files in an installed layout, relative to the program's folder
// (<prefix>/bin, or <prefix>/games as in the Debian package, beside
// <prefix>/share/boralmi).
inline constexpr std::string_view INSTALLED_RESOURCE_DIR = "../share/boralmi";

struct InstallLayout {
  std::filesystem::path resource_dir;  // the program's own files
  // resource_dir is the installed data folder: shared by every user of the
  // machine and not the player's to write.
  bool installed = false;
};

// The layout of the program in `program_dir`: its files beside it when its
// assets folder is there, else in INSTALLED_RESOURCE_DIR when that holds them,
// else beside it all the same (the font chain then falls back to the system).
InstallLayout locate_install(const std::filesystem::path& program_dir);

}  // namespace boralmi
