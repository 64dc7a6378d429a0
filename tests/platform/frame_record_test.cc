// The frame record both screen backends keep: which frames are drawn, and what.
#include "platform/frame_record.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace boralmi {
namespace {

using Record = FrameRecord<std::string>;

// The frame the question screen draws, in little: background, board, a text, the ring.
void question_frame(Record& r, int ring_y = 328) {
  r.fill({250, 250, 245});
  r.fill_rounded_rect({160, 150, 1120, 160}, {255, 255, 255}, 24);
  r.image("사과는 얼마일까요?", {188, 200, 400, 40}, {48, 50, 62});
  r.outline_rounded_rect({150, ring_y, 1140, 135}, {204, 128, 6}, 20, 4);
}

TEST(FrameRecord, DrawsAFrameOnlyWhenItDiffersFromTheOneOnShow) {
  Record r;
  question_frame(r);
  ASSERT_TRUE(r.finish());  // the first frame
  ASSERT_EQ(r.shown().size(), 4u);

  for (int i = 0; i < 3; ++i) {
    question_frame(r);
    EXPECT_FALSE(r.finish()) << "an unchanged frame, " << i;
  }
  EXPECT_TRUE(r.pending().empty());

  question_frame(r, 467);  // the ring moved
  EXPECT_TRUE(r.finish());
  EXPECT_EQ(r.shown().back().rect.y, 467);
  question_frame(r);  // and back: differs from the frame now on show
  EXPECT_TRUE(r.finish());
  EXPECT_EQ(r.presented_frames(), 3);
  EXPECT_EQ(r.skipped_frames(), 3);
}

// Each change of one call's value is a different frame.
TEST(FrameRecord, AnyChangedValueMakesAnotherFrame) {
  const std::function<void(Record&)> changes[] = {
      [](Record& r) {
        r.fill({255, 255, 255});
      },
      [](Record& r) {
        r.image("귤은 얼마일까요?", {188, 200, 400, 40}, {48, 50, 62});
      },
      [](Record& r) {
        r.image("사과는 얼마일까요?", {188, 200, 400, 40}, {55, 129, 85});
      },
      [](Record& r) {
        r.outline_rounded_rect({150, 328, 1140, 135}, {204, 128, 6}, 20, 6);
      },
      [](Record& r) { r.white_layer(170); },
  };
  for (const auto& change : changes) {
    Record r;
    question_frame(r);
    r.finish();
    question_frame(r);
    change(r);
    EXPECT_TRUE(r.finish());
  }
}

TEST(FrameRecord, DrawsAgainWhenTheScreenIsDirtyOrTheFrameIsNotWhollyItsOwn) {
  Record r;
  question_frame(r);
  r.finish();
  r.mark_dirty();  // e.g. the window was resized, or the canvas lost its pixels
  question_frame(r);
  EXPECT_TRUE(r.finish());
  question_frame(r);
  EXPECT_FALSE(r.finish());

  // Without a fill first, the frame draws over what is there: never skipped.
  for (int i = 0; i < 2; ++i) {
    r.fill_rounded_rect({0, 0, 10, 10}, {0, 0, 0}, 2);
    EXPECT_TRUE(r.finish());
  }
}

TEST(FrameRecord, EmptyShapesAreNotCalls) {
  Record r;
  r.fill_rounded_rect({0, 0, 0, 10}, {0, 0, 0}, 2);
  r.outline_rounded_rect({0, 0, 10, 10}, {0, 0, 0}, 2, 0);
  r.outline_rounded_rect({0, 0, 10, -1}, {0, 0, 0}, 2, 3);
  EXPECT_TRUE(r.pending().empty());
}

}  // namespace
}  // namespace boralmi
