#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/platform_utils.h"
#include "support/fake_media.h"

namespace boralmi {
namespace {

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

// Without a last press position, a touch's own coordinates serve. They are
// fractions of the canvas (the browser backend divides by the canvas's size),
// so the page's viewport plays no part, and an edge of the canvas is an edge of
// the screen.
TEST_F(TouchPos, BrowserTouchIsAFractionOfTheCanvasNotOfTheViewport) {
  FakeMedia media(true);
  CanvasMetrics m = canvas();
  m.viewport_width = 1000;
  m.viewport_height = 650;
  media.metrics = [&] { return m; };
  EXPECT_EQ(pos(media, InputEvent::finger_down(0.25, 0.5)), (Point{360, 450}));
  EXPECT_EQ(pos(media, InputEvent::finger_down(1.0, 0.0)), (Point{1440, 0}));
  m.viewport_width = 0;
  EXPECT_EQ(pos(media, InputEvent::finger_down(0.25, 0.5)), (Point{360, 450}));
  m.width = 0;  // no canvas mapping at all: the screen's own size serves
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
