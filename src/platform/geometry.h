// Value types shared by every layer: integer rectangles, points and RGB colours.
#pragma once

#include <cstdint>

namespace boralmi {

struct Color {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  friend bool operator==(const Color&, const Color&) = default;
};

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// An integer rectangle in logical screen pixels. Centres round down; a point
// lies inside when x <= px < right and y <= py < bottom.
struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  constexpr int right() const { return x + width; }
  constexpr int bottom() const { return y + height; }
  constexpr int centerx() const { return x + floor_half(width); }
  constexpr int centery() const { return y + floor_half(height); }

  constexpr bool contains(Point p) const { return x <= p.x && p.x < right() && y <= p.y && p.y < bottom(); }

  // Grows by (dx, dy) about the centre: the left edge moves by dx / 2
  // truncated toward zero, the top edge likewise.
  constexpr Rect inflated(int dx, int dy) const { return {x - dx / 2, y - dy / 2, width + dx, height + dy}; }

  // Placement of a rectangle of a given size by one of its points.
  static constexpr Rect centered_at(int cx, int cy, int w, int h) {
    return {cx - floor_half(w), cy - floor_half(h), w, h};
  }
  static constexpr Rect mid_left_at(int left, int cy, int w, int h) {
    return {left, cy - floor_half(h), w, h};
  }
  static constexpr Rect mid_top_at(int cx, int top, int w, int h) { return {cx - floor_half(w), top, w, h}; }
  static constexpr Rect top_left_at(int left, int top, int w, int h) { return {left, top, w, h}; }
  static constexpr Rect top_right_at(int right, int top, int w, int h) { return {right - w, top, w, h}; }

  friend bool operator==(const Rect&, const Rect&) = default;

 private:
  static constexpr int floor_half(int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }
};

}  // namespace boralmi
