/*
 * Breaks text into lines by measured width and paints panels, button labels, marks and text blocks
 * onto a Screen. Wrapping goes paragraph by paragraph: split_words cuts out the words and
 * wrap_text joins them again for as long as the font measures the line as fitting. draw_button and
 * draw_wrapped_text both take their lines from wrap_text, then render and place them one at a
 * time, stepping down by a fixed line height. Positions are whole pixels, so halves are cut off.
 */
#include "shared/senior_helpers.h"

#include <algorithm>
#include <utility>

namespace boralmi {
namespace {

constexpr std::string_view kWhiteSpace = " \t\r\n\v\f";

// Words of one paragraph, split at runs of white space.
std::vector<std::string_view> split_words(std::string_view paragraph) {
  // The views point into the caller's text, which must outlive them.
  std::vector<std::string_view> words;
  size_t pos = paragraph.find_first_not_of(kWhiteSpace);
  while (pos != std::string_view::npos) {
    const size_t end = paragraph.find_first_of(kWhiteSpace, pos);
    words.push_back(paragraph.substr(pos, end == std::string_view::npos ? end : end - pos));
    // After the last word `end` is npos; searching from there finds nothing, which ends the loop.
    pos = paragraph.find_first_not_of(kWhiteSpace, end);
  }
  return words;
}

void draw_centered(Screen& screen, const TextImage& image, int cx, int cy) {
  const Rect at = Rect::centered_at(cx, cy, image.width(), image.height());
  screen.draw_image(image, at.x, at.y);
}

}  // namespace

std::vector<std::string> wrap_text(std::string_view text, const Font& font, int max_width) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    const size_t newline = text.find('\n', start);
    const std::string_view paragraph =
        text.substr(start, newline == std::string_view::npos ? newline : newline - start);
    const std::vector<std::string_view> words = split_words(paragraph);
    if (words.empty()) {
      // A blank paragraph keeps its place as an empty line: "a\n\nb" gives three lines, and empty
      // text gives one.
      lines.emplace_back();
    } else {
      std::string current(words.front());
      for (size_t i = 1; i < words.size(); ++i) {
        std::string candidate = current + ' ' + std::string(words[i]);
        // The joined line is measured as a whole, so the width of the space counts too.
        if (font.measure(candidate) <= max_width) {
          current = std::move(candidate);
        } else {
          lines.push_back(std::move(current));
          current = std::string(words[i]);
        }
      }
      lines.push_back(std::move(current));
    }
    if (newline == std::string_view::npos) break;
    start = newline + 1;
  }
  return lines;
}

void draw_panel(Screen& screen, const Rect& rect, Color fill_color, Color border_color, int radius,
                int border_width) {
  screen.fill_rounded_rect(rect, fill_color, radius);
  screen.outline_rounded_rect(rect, border_color, radius, border_width);
}

void draw_button(Screen& screen, const Rect& rect, std::string_view label, const Font& font, Color fill_color,
                 Color border_color, Color text_color) {
  draw_panel(screen, rect, fill_color, border_color, 18, 3);
  const int inner_width = rect.width - 28;
  const auto whole = font.render(label, text_color);
  if (whole->width() <= inner_width) {
    draw_centered(screen, *whole, rect.centerx(), rect.centery());
    return;
  }
  const std::vector<std::string> lines = wrap_text(label, font, inner_width);
  const int line = font.line_size();
  // With height 70 and line size 24, (70 - 12) / 24 leaves room for 2 lines; height 30 gives 0,
  // which is raised to 1 below. The test on `line` avoids a division by zero.
  const int room = line > 0 ? (rect.height - 12) / line : 1;
  const int kept = std::min(std::max(1, room), static_cast<int>(lines.size()));
  int y = rect.centery() - kept * line / 2;
  for (int i = 0; i < kept; ++i) {
    const auto image = font.render(lines[static_cast<size_t>(i)], text_color);
    draw_centered(screen, *image, rect.centerx(), y + line / 2);
    y += line;
  }
}

void draw_mark(Screen& screen, MarkShape shape, const Rect& box, Color color) {
  // A point at fractions (in thousandths) of the box.
  const auto at = [&box](int fx, int fy) {
    // Multiplying before dividing matters in whole numbers: for width 70, 70 * 120 / 1000 is 8,
    // while 120 / 1000 alone would be 0.
    return Point{box.x + box.width * fx / 1000, box.y + box.height * fy / 1000};
  };
  const int stroke = std::max(3, box.width / 7);
  if (shape == MarkShape::kCheck) {
    screen.stroke_polyline({at(120, 540), at(390, 800), at(880, 220)}, color, stroke);
  } else if (shape == MarkShape::kDown) {
    screen.stroke_polyline({at(150, 300), at(500, 700), at(850, 300)}, color, stroke);
  } else {
    screen.stroke_polyline({at(200, 200), at(800, 800)}, color, stroke);
    screen.stroke_polyline({at(800, 200), at(200, 800)}, color, stroke);
  }
}

void draw_wrapped_text(Screen& screen, std::string_view text, const Font& font, Color color, const Rect& rect,
                       int line_gap, TextAlign align) {
  const std::vector<std::string> lines = wrap_text(text, font, rect.width);
  const int line_height = font.line_size() + line_gap;
  // No gap follows the last line: three lines of 20 with gap 8 make 3 * 28 - 8 = 76, so a rect 100
  // high starts them 12 down.
  const int block_height = static_cast<int>(lines.size()) * line_height - line_gap;
  int y = rect.y + std::max(0, (rect.height - block_height) / 2);
  for (const std::string& line : lines) {
    const auto image = font.render(line, color);
    if (align == TextAlign::kLeft) {
      screen.draw_image(*image, rect.x, y);
    } else {
      draw_centered(screen, *image, rect.centerx(), y + image->height() / 2);
    }
    y += line_height;
  }
}

}  // namespace boralmi
