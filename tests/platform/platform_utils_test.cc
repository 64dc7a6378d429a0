#include "platform/platform_utils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/fake_media.h"

namespace boralmi {
namespace {

namespace fs = std::filesystem;

TEST(PlatformName, ByIdentifierPrefix) {
  struct Case {
    const char* identifier;
    const char* name;
    const char* family;
  } cases[] = {
      {"win32", "Windows", "malgungothic"},          {"darwin", "macOS", "applegothic"},
      {"linux", "Linux", "notosanscjkkr"},           {"freebsd14", "freebsd14", "notosanscjkkr"},
      {"emscripten", "emscripten", "notosanscjkkr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.identifier);
    EXPECT_EQ(get_platform(c.identifier), c.name);
    EXPECT_EQ(get_font_name(c.identifier), c.family);
  }
}

class FontFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() /
            ("boralmi-fonts-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(base_);
    fs::create_directories(base_ / "assets" / "fonts");
  }
  void TearDown() override { fs::remove_all(base_); }
  std::string touch(const fs::path& rel) {
    const fs::path p = base_ / rel;
    std::ofstream(p) << "x";
    return p.string();
  }
  FontChain chain() {
    return FontChain{source_, base_.string(), "notosanscjkkr",
                     [this](const std::string& line) { told_.push_back(line); }};
  }
  static std::string origin(const Font& f) { return dynamic_cast<const RecordingFont&>(f).origin; }

  fs::path base_;
  RecordingFontSource source_;
  std::vector<std::string> told_;  // what the chain says about the default face
};

// The candidates in order: "malgun.ttf" in assets/fonts, then at the top, then
// Noto Sans KR at the top, and the shipped face under its own name last.
TEST_F(FontFiles, FirstExistingCandidateIsOpened) {
  const struct Case {
    const char* what;
    std::vector<const char*> present;
    const char* opened;
  } cases[] = {
      {"the face a user puts in assets/fonts wins",
       {"assets/fonts/malgun.ttf", "malgun.ttf", "assets/fonts/NanumGothic.ttf"},
       "assets/fonts/malgun.ttf"},
      {"then the one at the top",
       {"malgun.ttf", "NotoSansKR-VF.ttf", "assets/fonts/NanumGothic.ttf"},
       "malgun.ttf"},
      {"then Noto Sans KR at the top",
       {"NotoSansKR-VF.ttf", "assets/fonts/NanumGothic.ttf"},
       "NotoSansKR-VF.ttf"},
      {"the shipped face alone", {"assets/fonts/NanumGothic.ttf"}, "assets/fonts/NanumGothic.ttf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(base_);
    fs::create_directories(base_ / "assets" / "fonts");
    for (const char* rel : c.present) source_.readable_files.insert(touch(rel));
    const std::string opened = (base_ / c.opened).string();
    EXPECT_EQ(get_font_path(base_.string()), opened);
    FontChain fonts = chain();
    EXPECT_EQ(origin(*load_ui_font(fonts, 30)), "file:" + opened);
  }
}

TEST_F(FontFiles, NotoOnlyInsideAssetsIsNoCandidate) {
  touch("assets/fonts/NotoSansKR-VF.ttf");
  EXPECT_EQ(get_font_path(base_.string()), std::nullopt);
  FontChain fonts = chain();
  EXPECT_EQ(origin(*load_ui_font(fonts, 30)), "family:notosanscjkkr");
  EXPECT_TRUE(told_.empty());
}

TEST_F(FontFiles, UnreadableFirstCandidateGoesToSystemFamilyNotLaterFiles) {
  fs::create_directory(base_ / "malgun.ttf");  // a folder where a font should be
  const std::string noto = touch("NotoSansKR-VF.ttf");
  source_.readable_files = {noto};
  EXPECT_EQ(get_font_path(base_.string()), (base_ / "malgun.ttf").string());
  FontChain fonts = chain();
  EXPECT_EQ(origin(*load_ui_font(fonts, 30)), "family:notosanscjkkr");
}

// The chain's last step: the default face, said once in one line for the chain's life.
TEST_F(FontFiles, FailingLookupFallsBackToDefaultFaceAndSaysItOnce) {
  source_.failing_families = {"notosanscjkkr"};
  FontChain fonts = chain();
  auto font = load_ui_font(fonts, 34);
  EXPECT_EQ(origin(*font), "default");
  EXPECT_EQ(font->pixel_size(), 34);
  EXPECT_EQ(origin(*load_ui_font(fonts, 49)), "default");
  EXPECT_EQ(told_, std::vector<std::string>{"boralmi: no font file in " + base_.string() +
                                            " and no system family notosanscjkkr could be opened; "
                                            "the system's default face is used"});
}

}  // namespace
}  // namespace boralmi
