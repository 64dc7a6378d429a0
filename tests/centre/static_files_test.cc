// What the centre serves from its folders, and never from outside them.
#include "centre/static_files.h"

#include <gtest/gtest.h>

#include <fstream>

#include "centre_fixture.h"

namespace boralmi::centre {
namespace {

namespace fs = std::filesystem;

// An ofstream does not create missing folders, so they are made first. The temporary stream closes
// at the end of the statement, so the text is written before the next lookup.
void write(const fs::path& file, std::string_view text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

TEST(StaticFiles, OnlyRegularFilesInsideTheFolderAreServed) {
  testing::TempDir dir;
  const fs::path site = dir.path() / "site";
  write(site / "index.html", "home");
  write(site / "fonts" / "a.woff2", "font");
  write(site / ".git" / "config", "secret");
  write(dir.path() / "outside.txt", "outside");
  fs::create_symlink(dir.path() / "outside.txt", site / "link.txt");
  fs::create_directories(site / "empty");
  // The cases expect canonical paths, while resolve_static is given the plain site folder. If the
  // temporary folder is itself reached through a link, the two spellings differ and comparing
  // against site would fail.
  const fs::path root = fs::canonical(site);

  struct Case {
    const char* path;
    std::optional<fs::path> file;
  };
  const Case cases[] = {
      {"/", root / "index.html"},
      {"/index.html", root / "index.html"},
      {"/fonts/a.woff2", root / "fonts" / "a.woff2"},
      {"/fonts//a.woff2", root / "fonts" / "a.woff2"},
      {"/../outside.txt", std::nullopt},
      {"/fonts/../../outside.txt", std::nullopt},
      {"/.git/config", std::nullopt},
      {"/link.txt", std::nullopt},  // a link that leads out
      {"/fonts\\..\\..\\outside.txt", std::nullopt},
      {"/empty/", std::nullopt},
      {"/missing.js", std::nullopt},
      {"relative", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(resolve_static(site, c.path), c.file) << c.path;
  // A folder that does not exist yields no file, even for "/", which otherwise maps to index.html.
  EXPECT_EQ(resolve_static(dir.path() / "no-site", "/"), std::nullopt);
}

TEST(StaticFiles, APrecompressedSiblingIsChosenWhereTheBrowserTakesIt) {
  testing::TempDir dir;
  const fs::path file = dir.path() / "app.js";
  write(file, "js");
  write(dir.path() / "app.js.br", "br");
  write(dir.path() / "app.js.gz", "gz");
  write(dir.path() / "only.css", "css");
  write(dir.path() / "only.css.gz", "gz");
  // br wins although the header names it last, so the order of the list does not decide.
  EXPECT_EQ(precompressed(file, "gzip, deflate, br")->encoding, "br");
  EXPECT_EQ(precompressed(file, "gzip")->encoding, "gzip");
  // A weight of q=0 means the browser refuses that encoding, so gzip is taken although app.js.br
  // exists.
  EXPECT_EQ(precompressed(file, "br;q=0, gzip")->encoding, "gzip");
  EXPECT_EQ(precompressed(file, ""), std::nullopt);
  // With no only.css.br on disk, the choice falls to the next encoding the browser takes.
  EXPECT_EQ(precompressed(dir.path() / "only.css", "br, gzip")->file, dir.path() / "only.css.gz");
  EXPECT_EQ(content_type("x.wasm"), "application/wasm");
  EXPECT_EQ(content_type("x.unknown"), "application/octet-stream");
}

}  // namespace
}  // namespace boralmi::centre
