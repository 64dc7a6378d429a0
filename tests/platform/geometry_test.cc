#include "platform/geometry.h"

#include <gtest/gtest.h>

#include "support/recording_media.h"

namespace boralmi {
namespace {

// A rectangle placed by one of its points; a centre rounds down, so an odd
// side leaves its spare pixel to the right of the point and below it.
TEST(RectPlacement, EachAnchorPutsItsPointThere) {
  struct Case {
    const char* anchor;
    Rect placed;
    Rect want;
  } cases[] = {
      {"centre", Rect::centered_at(100, 50, 11, 7), {95, 47, 11, 7}},
      {"mid-left", Rect::mid_left_at(100, 50, 11, 7), {100, 47, 11, 7}},
      {"mid-top", Rect::mid_top_at(100, 50, 11, 7), {95, 50, 11, 7}},
      {"top-left", Rect::top_left_at(100, 50, 11, 7), {100, 50, 11, 7}},
      {"top-right", Rect::top_right_at(100, 50, 11, 7), {89, 50, 11, 7}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.placed, c.want) << c.anchor;
}

}  // namespace
}  // namespace boralmi
