// Drawing primitives of the gameplay screen: panels, buttons, marks, greedy
// word wrapping by measured width and wrapped text. Stateless; every call
// measures and renders anew. The buttons, the question and every screen that
// lays out its own lines wrap with wrap_text().
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"
#include "platform/media.h"

namespace boralmi {

enum class TextAlign { kCenter, kLeft };

// The marks drawn as shapes: the two an answer can get, a check (right) and a
// cross (wrong), and an arrow pointing down (more below).
enum class MarkShape { kCheck, kCross, kDown };

// Paragraphs split at '\n'; words at runs of white space and rejoined with one
// space. A word wider than `max_width` stays whole on its own line; the first
// word of a line is never measured. Never returns an empty list.
std::vector<std::string> wrap_text(std::string_view text, const Font& font, int max_width);

// A filled rounded rectangle with its outline drawn on top.
void draw_panel(Screen& screen, const Rect& rect, Color fill_color, Color border_color, int radius = 20,
                int border_width = 2);

// A panel (radius 18, border 3) with `label` centred on it. A label wider than
// the inner width (rect width - 28) wraps; lines beyond what the height holds
// are dropped, but at least one line is shown.
void draw_button(Screen& screen, const Rect& rect, std::string_view label, const Font& font, Color fill_color,
                 Color border_color, Color text_color);

// A mark drawn as strokes in `box` (a square looks best), the
// stroke a seventh of the box's width and never thinner than 3 pixels. Shapes,
// not glyphs: the interface face has neither sign.
void draw_mark(Screen& screen, MarkShape shape, const Rect& box, Color color);

// Wraps `text` to the width of `rect` (wrap_text) and centres the block vertically in it,
// lines `line_gap` pixels apart. A block taller than `rect` starts at its top
// and overflows; nothing is clipped.
void draw_wrapped_text(Screen& screen, std::string_view text, const Font& font, Color color, const Rect& rect,
                       int line_gap = 8, TextAlign align = TextAlign::kCenter);

}  // namespace boralmi
