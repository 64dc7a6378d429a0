// The shape of the logical screen: its size on the desktop and in the
// browser's page, the font sizes that follow from it, and the top bar's height.
#pragma once

#include <utility>

namespace boralmi {

// The logical screen, with the three font sizes in pixels derived from its
// height; on a screen taller than wide, from 1.25 times its width instead, so
// that an upright screen 720 wide gets the sizes of a 1440 x 900 one.
struct ScreenConfig {
  int width;
  int height;
  int font_size_large;   // title
  int font_size_medium;  // question, options, menu lines, feedback, results
  int font_size_small;   // top bar side lines, controls line, hints, guide text
};

ScreenConfig make_screen_config(int width, int height);

// The logical screen size for a desktop of the given size: 60 pixels narrower
// and 90 lower than the desktop, kept within 1100..1440 x 740..900.
std::pair<int, int> screen_size_for_desktop(int desktop_w, int desktop_h);

// The height of the top bar on a screen of this size: 96, or on an upright
// screen, whose narrow bar needs more lines for the message after an answer
// to stay large, 170 (a tablet's), 210 from 1200 high (a phone's).
int top_bar_height(int width, int height);

// The browser build's logical screen for a page viewport of the given size
// (CSS pixels), so that the game fills a phone or a tablet either way round
// with its texts large: 1440 x 900 on a viewport at least as wide as it is
// tall, or without a usable size; on a taller one, an upright screen 720 wide
// whose height follows the viewport's shape, 900 to 1600; on one at least
// twice as wide as tall (a phone on its side), 1440 wide and as high as the
// shape gives, 600 to 720.
std::pair<int, int> screen_size_for_viewport(double viewport_w, double viewport_h);

}  // namespace boralmi
