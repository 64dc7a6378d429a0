#include "platform/pointer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace boralmi {
namespace {

// A finite number usable as a metric; NaN and infinities count as missing.
std::optional<double> finite(const std::optional<double>& v) {
  if (v && std::isfinite(*v)) return v;
  return std::nullopt;
}

bool usable_nonzero(const std::optional<double>& v) { return finite(v) && *v != 0.0; }

// Truncates toward zero into the int range; the argument is finite.
int truncate_to_int(double v) {
  constexpr double lo = std::numeric_limits<int>::min();
  constexpr double hi = std::numeric_limits<int>::max();
  return static_cast<int>(std::trunc(_clamp(v, lo, hi)));
}

}  // namespace

double _clamp(double value, double minimum, double maximum) {
  return std::max(minimum, std::min(maximum, value));
}

std::optional<Point> _map_web_client_to_screen(const Screen& screen,
                                               const std::optional<CanvasMetrics>& metrics, double client_x,
                                               double client_y) {
  if (!metrics) return std::nullopt;
  if (!usable_nonzero(metrics->width) || !usable_nonzero(metrics->height)) return std::nullopt;
  const auto left = finite(metrics->left);
  const auto top = finite(metrics->top);
  if (!left || !top) return std::nullopt;  // the page gives all four together
  const double rel_x = _clamp((client_x - *left) / *metrics->width, 0.0, 1.0);
  const double rel_y = _clamp((client_y - *top) / *metrics->height, 0.0, 1.0);
  if (!std::isfinite(rel_x) || !std::isfinite(rel_y)) return std::nullopt;
  return Point{truncate_to_int(rel_x * screen.width()), truncate_to_int(rel_y * screen.height())};
}

std::optional<Point> get_touch_pos(const InputEvent& event, const Screen& screen, Media& media) {
  if (event.pos) return event.pos;
  const bool normalised = event.x && event.y && std::isfinite(*event.x) && std::isfinite(*event.y);
  if (media.is_browser()) {
    // The page may replace its metrics at any moment, so they are read anew each time.
    if (auto metrics = media.canvas_metrics()) {
      const auto cx = finite(metrics->client_x);
      const auto cy = finite(metrics->client_y);
      if (cx && cy) {
        if (auto p = _map_web_client_to_screen(screen, media.canvas_metrics(), *cx, *cy)) return p;
      }
      // A touch's own coordinates are fractions of the canvas: the page position
      // they stand for lies inside the canvas's rectangle.
      const auto left = finite(metrics->left);
      const auto top = finite(metrics->top);
      const auto width = finite(metrics->width);
      const auto height = finite(metrics->height);
      if (normalised && left && top && usable_nonzero(width) && usable_nonzero(height)) {
        if (auto p = _map_web_client_to_screen(screen, media.canvas_metrics(), *left + *event.x * *width,
                                               *top + *event.y * *height)) {
          return p;
        }
      }
    }
  }
  if (normalised) {
    return Point{truncate_to_int(_clamp(*event.x, 0.0, 1.0) * screen.width()),
                 truncate_to_int(_clamp(*event.y, 0.0, 1.0) * screen.height())};
  }
  return std::nullopt;
}

}  // namespace boralmi
