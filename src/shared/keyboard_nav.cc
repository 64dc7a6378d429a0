#include "shared/keyboard_nav.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>

namespace boralmi {

Point _rect_center(const Rect& rect) { return {rect.centerx(), rect.centery()}; }

bool _direction_matches(Key key, int dx, int dy) {
  switch (key) {
    case Key::kLeft:
      return dx < 0;
    case Key::kRight:
      return dx > 0;
    case Key::kUp:
      return dy < 0;
    case Key::kDown:
      return dy > 0;
    default:
      return false;
  }
}

int _primary_delta(Key key, int dx, int dy) {
  switch (key) {
    case Key::kLeft:
      return -dx;
    case Key::kRight:
      return dx;
    case Key::kUp:
      return -dy;
    case Key::kDown:
      return dy;
    default:
      return 0;
  }
}

int _secondary_delta(Key key, int dx, int dy) {
  return key == Key::kLeft || key == Key::kRight ? std::abs(dy) : std::abs(dx);
}

namespace {

bool is_horizontal(Key key) { return key == Key::kLeft || key == Key::kRight; }

// Nothing lies in the pressed direction: stay on the extreme line of that
// direction, on the rectangle nearest the current centre across the axis.
int fall_back(const std::vector<Rect>& rects, Point current, Key key) {
  const bool horizontal = is_horizontal(key);
  const auto along = [horizontal](const Rect& r) {
    return horizontal ? _rect_center(r).x : _rect_center(r).y;
  };
  const auto across = [horizontal](const Rect& r) {
    return horizontal ? _rect_center(r).y : _rect_center(r).x;
  };
  const bool toward_min = key == Key::kLeft || key == Key::kUp;
  int extreme = along(rects.front());
  for (const Rect& r : rects) {
    extreme = toward_min ? std::min(extreme, along(r)) : std::max(extreme, along(r));
  }

  const int target = horizontal ? current.y : current.x;
  int best = -1;
  int best_offset = 0;
  for (size_t i = 0; i < rects.size(); ++i) {
    if (along(rects[i]) != extreme) continue;
    const int offset = std::abs(across(rects[i]) - target);
    if (best < 0 || offset < best_offset) {
      best = static_cast<int>(i);
      best_offset = offset;
    }
  }
  return best;
}

}  // namespace

int move_rect_focus(const std::vector<Rect>& rects, std::optional<int> current_index, Key key) {
  if (rects.empty()) return 0;
  const int count = static_cast<int>(rects.size());
  int current = current_index.value_or(0);
  if (current < 0 || current >= count) current = 0;
  if (key != Key::kLeft && key != Key::kRight && key != Key::kUp && key != Key::kDown) {
    return current;
  }

  const Point center = _rect_center(rects[static_cast<size_t>(current)]);
  using Score = std::tuple<int, int, double, int>;  // primary, secondary, distance, index
  std::optional<Score> best;
  for (int i = 0; i < count; ++i) {
    if (i == current) continue;
    const Point c = _rect_center(rects[static_cast<size_t>(i)]);
    const int dx = c.x - center.x;
    const int dy = c.y - center.y;
    if (!_direction_matches(key, dx, dy)) continue;
    const Score score{_primary_delta(key, dx, dy), _secondary_delta(key, dx, dy),
                      std::hypot(static_cast<double>(dx), static_cast<double>(dy)), i};
    if (!best || score < *best) best = score;
  }
  if (best) return std::get<3>(*best);
  return fall_back(rects, center, key);
}

Rect focus_ring_rect(const Rect& rect, int padding) { return rect.inflated(2 * padding, 2 * padding); }

int focus_ring_radius(const Rect& ring, int radius) {
  const auto floor_half = [](int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); };
  return std::max(8, std::min({radius, floor_half(ring.width), floor_half(ring.height)}));
}

void draw_rect_focus(Screen& screen, const Rect& rect, Color color, int padding, int width, int radius) {
  const Rect ring = focus_ring_rect(rect, padding);
  screen.outline_rounded_rect(ring, color, focus_ring_radius(ring, radius), width);
}

}  // namespace boralmi
