#include "platform/platform_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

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

class AudioDriverEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* v = std::getenv("SDL_AUDIODRIVER")) saved_ = v;
    unsetenv("SDL_AUDIODRIVER");
  }
  void TearDown() override {
    if (saved_)
      setenv("SDL_AUDIODRIVER", saved_->c_str(), 1);
    else
      unsetenv("SDL_AUDIODRIVER");
  }
  static std::optional<std::string> driver() {
    const char* v = std::getenv("SDL_AUDIODRIVER");
    return v ? std::optional<std::string>(v) : std::nullopt;
  }
  std::optional<std::string> saved_;
};

TEST_F(AudioDriverEnv, LinuxDesktopDefaultsToPulseaudio) {
  FakeMedia media(false, "linux");
  setup_media_environment(media);
  EXPECT_EQ(driver(), "pulseaudio");
}

TEST_F(AudioDriverEnv, ExistingValueEvenEmptyIsKept) {
  setenv("SDL_AUDIODRIVER", "", 1);
  FakeMedia media(false, "linux");
  setup_media_environment(media);
  EXPECT_EQ(driver(), "");
}

TEST_F(AudioDriverEnv, OtherPlatformsAndBrowserSetNothing) {
  for (auto [browser, id] : {std::pair{false, "win32"}, {false, "darwin"}, {true, "emscripten"}}) {
    FakeMedia media(browser, id);
    setup_media_environment(media);
    EXPECT_EQ(driver(), std::nullopt) << id;
    EXPECT_EQ(media.dpi_calls, std::string(id) == "win32" ? 1 : 0) << id;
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
  FontChain chain() { return FontChain{source_, base_.string(), "notosanscjkkr"}; }
  static std::string origin(const Font& f) { return dynamic_cast<const RecordingFont&>(f).origin; }

  fs::path base_;
  RecordingFontSource source_;
};

TEST_F(FontFiles, AssetsFontWinsOverTopLevelCopy) {
  const std::string in_assets = touch("assets/fonts/malgun.ttf");
  touch("malgun.ttf");
  EXPECT_EQ(get_font_path(base_.string()), in_assets);
  source_.readable_files = {in_assets};
  EXPECT_EQ(origin(*load_ui_font(chain(), 30)), "file:" + in_assets);
}

TEST_F(FontFiles, NotoOnlyInsideAssetsIsNoCandidate) {
  touch("assets/fonts/NotoSansKR-VF.ttf");
  EXPECT_EQ(get_font_path(base_.string()), std::nullopt);
  EXPECT_EQ(origin(*load_ui_font(chain(), 30)), "family:notosanscjkkr");
}

TEST_F(FontFiles, UnreadableFirstCandidateGoesToSystemFamilyNotLaterFiles) {
  fs::create_directory(base_ / "malgun.ttf");  // a folder where a font should be
  const std::string noto = touch("NotoSansKR-VF.ttf");
  source_.readable_files = {noto};
  EXPECT_EQ(get_font_path(base_.string()), (base_ / "malgun.ttf").string());
  EXPECT_EQ(origin(*load_ui_font(chain(), 30)), "family:notosanscjkkr");
}

TEST_F(FontFiles, FailingLookupFallsBackToDefaultFace) {
  source_.failing_families = {"notosanscjkkr"};
  auto font = load_ui_font(chain(), 34);
  EXPECT_EQ(origin(*font), "default");
  EXPECT_EQ(font->pixel_size(), 34);
}

// Browser-build touch mapping through the page's canvas metrics.
class TouchPos : public ::testing::Test {
 protected:
  TouchPos() : screen_(1440, 900) {}
  CanvasMetrics canvas() {
    CanvasMetrics m;
    m.left = 100;
    m.top = 50;
    m.width = 720;
    m.height = 450;
    return m;
  }
  std::optional<Point> pos(FakeMedia& media, const InputEvent& e) { return get_touch_pos(e, screen_, media); }
  RecordingScreen screen_;
};

TEST_F(TouchPos, PointerEventsKeepTheirPositionInBothBuilds) {
  for (bool browser : {false, true}) {
    FakeMedia media(browser);
    media.metrics = [&] { return canvas(); };
    EXPECT_EQ(pos(media, InputEvent::mouse_down({300, 200})), (Point{300, 200}));
    EXPECT_EQ(media.metrics_reads, 0);
  }
}

TEST_F(TouchPos, DesktopTouchTruncatesAndClamps) {
  FakeMedia media;
  struct Case {
    double x, y;
    Point expected;
  } cases[] = {{0.3333, 0.5, {479, 450}}, {1.2, 1.0, {1440, 900}}, {-0.1, -5, {0, 0}}};
  for (const Case& c : cases) {
    EXPECT_EQ(pos(media, InputEvent::finger_down(c.x, c.y)), c.expected) << c.x << "," << c.y;
  }
  EXPECT_EQ(pos(media, InputEvent{}), std::nullopt);
}

TEST_F(TouchPos, BrowserMapsLastClientPositionThroughCanvas) {
  FakeMedia media(true);
  CanvasMetrics m = canvas();
  media.metrics = [&] { return m; };
  m.client_x = 460;
  m.client_y = 275;
  EXPECT_EQ(pos(media, InputEvent::finger_down(0.9, 0.9)), (Point{720, 450}));
  m.client_x = 90;
  m.client_y = 600;
  EXPECT_EQ(pos(media, InputEvent::finger_down(0.9, 0.9)), (Point{0, 900}));
  m.client_x = 0;  // zero is a position
  m.client_y = 0;
  EXPECT_EQ(pos(media, InputEvent::finger_down(0.9, 0.9)), (Point{0, 0}));
}

TEST_F(TouchPos, BrowserFallsBackToViewportThenToNormalisedCoordinates) {
  FakeMedia media(true);
  CanvasMetrics m = canvas();
  m.viewport_width = 1000;
  m.viewport_height = 650;
  media.metrics = [&] { return m; };
  EXPECT_EQ(pos(media, InputEvent::finger_down(0.25, 0.5)), (Point{300, 550}));
  m.viewport_width = 0;  // skipped: the touch's own coordinates serve
  EXPECT_EQ(pos(media, InputEvent::finger_down(0.25, 0.5)), (Point{360, 450}));
  m.viewport_width = 1000;
  m.width = 0;  // no canvas mapping at all
  m.client_x = 460;
  m.client_y = 275;
  EXPECT_EQ(pos(media, InputEvent::finger_down(0.25, 0.5)), (Point{360, 450}));
}

TEST_F(TouchPos, NonFiniteMetricsCountAsMissing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  FakeMedia media(true);
  CanvasMetrics m = canvas();
  media.metrics = [&] { return m; };
  for (double bad : {nan, inf, -inf}) {
    m = canvas();
    m.client_x = bad;
    m.client_y = 275;
    EXPECT_EQ(pos(media, InputEvent::finger_down(0.25, 0.5)), (Point{360, 450})) << bad;
    m = canvas();
    m.width = bad;
    m.client_x = 460;
    m.client_y = 275;
    EXPECT_EQ(pos(media, InputEvent::finger_down(0.25, 0.5)), (Point{360, 450})) << bad;
    m = canvas();
    m.client_x = 1e300;  // huge but finite: lands on the edge
    m.client_y = -1e300;
    EXPECT_EQ(pos(media, InputEvent::finger_down(0.25, 0.5)), (Point{1440, 0})) << bad;
  }
  m = canvas();
  EXPECT_EQ(pos(media, InputEvent::finger_down(nan, 0.5)), std::nullopt);
}

}  // namespace
}  // namespace boralmi
