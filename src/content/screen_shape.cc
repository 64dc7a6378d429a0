#include "content/screen_shape.h"

#include <algorithm>

namespace boralmi {

ScreenConfig make_screen_config(int width, int height) {
  // Whole parts of the products, as double arithmetic gives them. A screen
  // wider than tall always takes its height.
  const int basis = std::min(height, width * 5 / 4);
  const auto scaled = [basis](double factor) { return static_cast<int>(basis * factor); };
  return {width, height, std::max(52, scaled(0.075)), std::max(38, scaled(0.055)),
          std::max(28, scaled(0.038))};
}

std::pair<int, int> screen_size_for_desktop(int desktop_w, int desktop_h) {
  return {std::min(1440, std::max(1100, desktop_w - 60)), std::min(900, std::max(740, desktop_h - 90))};
}

int top_bar_height(int width, int height) {
  if (height <= width) return 96;
  // A phone's upright screen is the tallest, and its page shows the bar's
  // texts at their smallest: three lines over the button that reads the
  // question again need the room.
  return height >= 1200 ? 210 : 170;
}

std::pair<int, int> screen_size_for_viewport(double viewport_w, double viewport_h) {
  constexpr std::pair<int, int> kLandscape{1440, 900};
  constexpr int kUprightWidth = 720;
  // NaN and infinities fail these comparisons too.
  if (!(viewport_w > 0 && viewport_h > 0 && viewport_w < 1e6 && viewport_h < 1e6)) return kLandscape;
  if (viewport_h > viewport_w) {
    const double height = kUprightWidth * viewport_h / viewport_w;
    return {kUprightWidth, static_cast<int>(std::clamp(height, 900.0, 1600.0))};
  }
  if (viewport_w >= 2 * viewport_h) {
    const double height = kLandscape.first * viewport_h / viewport_w;
    return {kLandscape.first, static_cast<int>(std::clamp(height, 600.0, 720.0))};
  }
  return kLandscape;
}

}  // namespace boralmi
