#include "platform/install_layout.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace boralmi {
namespace {

namespace fs = std::filesystem;

// A prefix laid out as a build folder or an installation would be: `prefix/bin`
// for the program, and whichever asset folders the case names.
TEST(InstallLayout, ResourcesBesideTheProgramFirstThenTheInstalledDataFolder) {
  struct Case {
    const char* name;
    std::vector<const char*> folders;  // made under the prefix
    const char* resource_dir;          // relative to the prefix
    bool installed;
  } cases[] = {
      {"build folder", {"bin/assets/fonts"}, "bin", false},
      {"installed", {"share/boralmi/assets/fonts"}, "share/boralmi", true},
      {"both: the copy beside the program wins", {"bin/assets", "share/boralmi/assets"}, "bin", false},
      {"neither: beside the program", {"share/boralmi"}, "bin", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string pattern = ::testing::TempDir() + "install_layout.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
    const fs::path prefix = pattern;
    fs::create_directories(prefix / "bin");
    for (const char* folder : c.folders) fs::create_directories(prefix / folder);

    // SDL reports the program's folder with a trailing separator.
    const InstallLayout layout = locate_install((prefix / "bin").string() + "/");
    EXPECT_EQ(layout.resource_dir, prefix / c.resource_dir);
    EXPECT_EQ(layout.installed, c.installed);
    fs::remove_all(prefix);
  }
}

}  // namespace
}  // namespace boralmi
