// Every colour pair the game draws, held to the WCAG 2.2 contrast minimums:
// 4.5:1 for text, 3:1 for the focus ring and the edges of controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

#include "content/constants.h"

namespace boralmi {
namespace {

// WCAG relative luminance of an sRGB colour.
double luminance(Color c) {
  const auto linear = [](uint8_t channel) {
    const double v = channel / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

double contrast(Color a, Color b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::string describe(Color c) {
  std::ostringstream out;
  out << "(" << int{c.r} << ", " << int{c.g} << ", " << int{c.b} << ")";
  return out.str();
}

TEST(Contrast, RatioMatchesKnownValues) {
  EXPECT_NEAR(contrast({0, 0, 0}, colors::WHITE), 21.0, 1e-9);
  EXPECT_NEAR(contrast(colors::WHITE, {0, 0, 0}), 21.0, 1e-9);
  EXPECT_NEAR(contrast({119, 119, 119}, colors::WHITE), 4.48, 0.005);  // #777, just short of 4.5
  EXPECT_NEAR(contrast(colors::WHITE, colors::WHITE), 1.0, 1e-9);
}

constexpr double kText = 4.5;
constexpr double kNonText = 3.0;

// The result screens lay a translucent white over the background, so their
// texts stand on something between BACKGROUND and WHITE; the darker end is
// the one checked.
TEST(Contrast, EveryPairTheGameDrawsMeetsItsMinimum) {
  struct Pair {
    const char* what;
    Color foreground, background;
    double minimum;
  };
  const Pair pairs[] = {
      {"question, option labels, top bar side lines", colors::BLACK, colors::WHITE, kText},
      {"menu title and start line, guide, result lines", colors::BLACK, colors::BACKGROUND, kText},
      {"subtitle, controls line, hints", colors::DARK_GRAY, colors::BACKGROUND, kText},
      {"top bar centre line", colors::HEADER, colors::WHITE, kText},
      {"feedback after a right answer", colors::SUCCESS, colors::WHITE, kText},
      {"result titles", colors::SUCCESS, colors::BACKGROUND, kText},
      {"feedback after a wrong answer", colors::ERROR, colors::WHITE, kText},
      {"focus ring against an option", colors::ACCENT, colors::WHITE, kNonText},
      {"focus ring against the background", colors::ACCENT, colors::BACKGROUND, kNonText},
      {"board, option and top bar edges inside", colors::PANEL_BORDER, colors::WHITE, kNonText},
      {"board, option and top bar edges outside", colors::PANEL_BORDER, colors::BACKGROUND, kNonText},
      {"progress: score bars and played days on their panel", colors::SUCCESS, colors::WHITE, kNonText},
      {"progress: a stopped game's outlined bar", colors::DARK_GRAY, colors::WHITE, kNonText},
      {"progress: axis, table rules and unplayed days' edges", colors::PANEL_BORDER, colors::WHITE, kNonText},
      {"progress: today's ring", colors::ACCENT, colors::WHITE, kNonText},
      {"progress: scores, days, figures and headings", colors::BLACK, colors::WHITE, kText},
      {"progress: column headings, weekdays and months", colors::DARK_GRAY, colors::WHITE, kText},
      {"progress: the day's number on a played day", colors::WHITE, colors::SUCCESS, kText},
  };
  for (const Pair& p : pairs) {
    const double ratio = contrast(p.foreground, p.background);
    EXPECT_GE(ratio, p.minimum) << p.what << ": " << describe(p.foreground) << " on "
                                << describe(p.background) << " is " << ratio << ":1";
  }
}

}  // namespace
}  // namespace boralmi
