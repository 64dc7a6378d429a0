// get_touch_pos in the browser build (and the desktop build) with canvas
// metrics and touch coordinates of any numbers: NaN, infinities, huge,
// negative, subnormal or missing, and metrics that change between two reads.
//
// Held: the position lies within [0, width] x [0, height] of the screen, or
// there is none; a touch with finite coordinates always has a position.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <vector>

#include "platform/platform_utils.h"
#include "support/fake_media.h"

namespace {

using boralmi::CanvasMetrics;
using boralmi::InputEvent;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kSpecial[] = {kNaN,  -kNaN,  kInf,   -kInf,   0.0,          -0.0,
                               1e308, -1e308, 5e-324, -5e-324, 0.5,          1.0,
                               -1.0,  1440.0, 900.0,  1e-9,    2147483648.0, -2147483649.0};

double number(FuzzedDataProvider& in) {
  if (in.ConsumeBool()) return in.PickValueInArray(kSpecial);
  return in.ConsumeFloatingPoint<double>();
}

std::optional<double> maybe_number(FuzzedDataProvider& in) {
  if (in.ConsumeIntegralInRange(0, 7) == 0) return std::nullopt;
  return number(in);
}

CanvasMetrics metrics(FuzzedDataProvider& in) {
  CanvasMetrics m;
  for (std::optional<double>* field : {&m.left, &m.top, &m.width, &m.height, &m.client_x, &m.client_y,
                                       &m.viewport_width, &m.viewport_height}) {
    *field = maybe_number(in);
  }
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const bool browser = in.ConsumeBool();
  const int width = in.ConsumeIntegralInRange(1, 8192);
  const int height = in.ConsumeIntegralInRange(1, 8192);
  // The page may replace its metrics between any two reads: a list read in turn.
  std::vector<std::optional<CanvasMetrics>> reads(in.ConsumeIntegralInRange<size_t>(1, 3));
  for (auto& read : reads) {
    if (in.ConsumeIntegralInRange(0, 5) > 0) read = metrics(in);
  }
  InputEvent event = in.ConsumeBool() ? InputEvent::finger_down(0, 0) : InputEvent::mouse_down({0, 0});
  event.pos.reset();
  event.x = maybe_number(in);
  event.y = maybe_number(in);

  boralmi::FakeMedia media(browser, browser ? "emscripten" : "linux");
  size_t next = 0;
  media.metrics = [&] { return reads[next++ % reads.size()]; };
  const boralmi::RecordingScreen screen(width, height);

  const std::optional<boralmi::Point> p = boralmi::get_touch_pos(event, screen, media);
  if (p && (p->x < 0 || p->x > width || p->y < 0 || p->y > height)) {
    std::fprintf(stderr, "touch at (%d, %d) outside %d x %d\n", p->x, p->y, width, height);
    std::abort();
  }
  const bool finite = event.x && event.y && std::isfinite(*event.x) && std::isfinite(*event.y);
  if (finite && !p) {
    std::fprintf(stderr, "a touch at finite (%g, %g) has no position\n", *event.x, *event.y);
    std::abort();
  }
  return 0;
}
