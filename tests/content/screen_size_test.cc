// The desktop's logical screen size, read once at start-up through the media layer.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "content/constants.h"

namespace boralmi {
namespace {

// A media layer that can fail where the screen size is read; nothing else is used.
class DesktopMedia final : public Media {
 public:
  // Each test sets these before the call, so that a chosen step fails: init() itself, or the
  // reading of the size after it.
  bool init_throws = false;
  bool size_throws = false;
  // Left empty, it stands for a desktop that reports no size without throwing.
  std::optional<std::pair<int, int>> size;
  int init_calls = 0;

  bool is_browser() const override { return false; }
  std::string platform_identifier() const override { return "linux"; }
  std::string resource_base_dir() const override { return "/nonexistent"; }
  void init() override {
    ++init_calls;
    if (init_throws) throw std::runtime_error("no video device");
  }
  std::optional<std::pair<int, int>> desktop_size() override {
    if (size_throws) throw std::runtime_error("no display mode");
    return size;
  }
  // It has to return a reference and there is no window to refer to, so it throws.
  Screen& open_window(int, int, std::string_view, bool) override { throw std::logic_error("unused"); }
  bool poll_event(InputEvent&) override { return false; }
  void wait_frame(int) override {}
  FontSource& fonts() override { throw std::logic_error("unused"); }
  void shutdown() override {}
};

TEST(ScreenSize, DesktopInitialisesMediaAndReadsDesktopQuietly) {
  DesktopMedia media;
  media.size = {{1366, 768}};
  std::ostringstream err;
  // The result is smaller than the desktop, here by 60 in width and 28 in height.
  EXPECT_EQ(get_optimal_screen_size(media, err), std::make_pair(1306, 740));
  // The media layer must be initialised by the call itself, and just once.
  EXPECT_EQ(media.init_calls, 1);
  EXPECT_EQ(err.str(), "");
}

TEST(ScreenSize, AnyDesktopFailureFallsBackToFullSizeAndSaysWhy) {
  struct Case {
    const char* name;
    bool init_throws, size_throws;
    // The two throwing cases still carry 1024 x 768, so a result worked out from that size would
    // differ from the expected 1440 x 900.
    std::optional<std::pair<int, int>> size;
    const char* reason;
  };
  const Case cases[] = {
      {"init throws", true, false, {{1024, 768}}, "no video device"},
      {"size throws", false, true, {{1024, 768}}, "no display mode"},
      {"size missing", false, false, std::nullopt, "the desktop reports no display mode"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DesktopMedia media;
    media.init_throws = c.init_throws;
    media.size_throws = c.size_throws;
    media.size = c.size;
    std::ostringstream err;
    EXPECT_EQ(get_optimal_screen_size(media, err), std::make_pair(1440, 900));
    // Compares the whole message, line break included, so the reason must appear word for word and
    // nothing else may be written.
    EXPECT_EQ(err.str(), "boralmi: cannot read the desktop size (" + std::string(c.reason) +
                             "); the screen is 1440 x 900\n");
  }
}

}  // namespace
}  // namespace boralmi
