// Keyboard focus among rectangles on the screen, judged by their centres
// alone, and the focus ring drawn around the focused one.
#pragma once

#include <optional>
#include <vector>

#include "platform/geometry.h"
#include "platform/media.h"

namespace boralmi {

// The index focused after pressing an arrow `key`. Picks the nearest centre
// along the key's axis in the key's half-plane, ties broken by the offset
// across it, then the index. With nothing in that direction the focus stays
// on the extreme line (it never wraps). An absent or out-of-range
// `current_index` counts as 0; an empty list gives 0.
int move_rect_focus(const std::vector<Rect>& rects, std::optional<int> current_index, Key key);

// An outline `padding` pixels outside `rect` on every side, `width` pixels
// wide, corner radius `radius` limited to the ring's half sides but never below 8.
void draw_rect_focus(Screen& screen, const Rect& rect, Color color, int padding = 6, int width = 4,
                     int radius = 18);

// The focus ring's rectangle around `rect`.
Rect focus_ring_rect(const Rect& rect, int padding);
// The corner radius of the focus ring `ring`: max(8, min(radius, half width, half height)).
int focus_ring_radius(const Rect& ring, int radius);

// The measures of a candidate, (dx, dy) from the current centre to the
// candidate's: whether it lies in the key's half-plane, its distance along the
// key's axis, and its offset across it.
Point _rect_center(const Rect& rect);
bool _direction_matches(Key key, int dx, int dy);
int _primary_delta(Key key, int dx, int dy);
int _secondary_delta(Key key, int dx, int dy);

}  // namespace boralmi
