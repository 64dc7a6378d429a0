#include "platform/frame_pacer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace boralmi {
namespace {

// Game frames the pacer lets through over `seconds` of display frames coming
// every `display_ms`, starting at `start_ms`.
int frames_over(FramePacer& pacer, double display_ms, double seconds, double start_ms = 1000) {
  int due = 0;
  const int displays = static_cast<int>(std::lround(seconds * 1000 / display_ms));
  for (int i = 0; i < displays; ++i) due += pacer.due(start_ms + i * display_ms) ? 1 : 0;
  return due;
}

// The browser's loop runs at most 60 game frames a second whatever the
// display's rate: every frame of a 60 Hz display, one in two at 120 Hz, and
// about 60 of a 144 Hz display's.
TEST(FramePacer, SixtyGameFramesASecondAtEveryDisplayRate) {
  struct Case {
    double display_hz;
    int low, high;
  };
  for (const Case c : {Case{60, 59, 60}, Case{59.94, 59, 60}, Case{75, 59, 61}, Case{120, 59, 60},
                       Case{144, 58, 61}, Case{240, 59, 61}, Case{30, 30, 30}}) {
    FramePacer pacer{60};
    const int frames = frames_over(pacer, 1000 / c.display_hz, 10) / 10;
    EXPECT_GE(frames, c.low) << c.display_hz << " Hz";
    EXPECT_LE(frames, c.high) << c.display_hz << " Hz";
  }
}

// A display frame a little early still counts, so a 60 Hz display that
// jitters by a millisecond drops no game frame.
TEST(FramePacer, JitterAtSixtyHertzDropsNoFrame) {
  FramePacer pacer{60};
  int due = 0;
  for (int i = 0; i < 600; ++i) due += pacer.due(1000 + i * (1000.0 / 60) + ((i % 2) ? -1.0 : 1.0)) ? 1 : 0;
  EXPECT_EQ(due, 600);
}

// After a stall (a hidden tab) the next display frame runs one game frame,
// not a burst that catches up.
TEST(FramePacer, NoBurstAfterAStall) {
  FramePacer pacer{60};
  frames_over(pacer, 1000.0 / 120, 1);
  EXPECT_TRUE(pacer.due(60'000));
  EXPECT_FALSE(pacer.due(60'000 + 1000.0 / 120));
  EXPECT_TRUE(pacer.due(60'000 + 2 * 1000.0 / 120));
}

}  // namespace
}  // namespace boralmi
