#include "shared/keyboard_nav.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "support/recording_media.h"

namespace boralmi {
namespace {

using ::testing::ElementsAre;

const char* key_name(Key key) {
  switch (key) {
    case Key::kLeft:
      return "Left";
    case Key::kRight:
      return "Right";
    case Key::kUp:
      return "Up";
    case Key::kDown:
      return "Down";
    default:
      return "other";
  }
}

struct Move {
  std::optional<int> from;
  Key key;
  int to;
};

void expect_moves(const std::vector<Rect>& rects, const std::vector<Move>& moves) {
  for (const Move& m : moves) {
    EXPECT_EQ(move_rect_focus(rects, m.from, m.key), m.to)
        << "from " << (m.from ? std::to_string(*m.from) : "none") << " " << key_name(m.key);
  }
}

// A 20 x 20 rectangle whose centre is exactly (cx, cy).
Rect around(int cx, int cy) { return Rect::centered_at(cx, cy, 20, 20); }

TEST(MoveRectFocusTest, OneColumnOfOptions) {
  const std::vector<Rect> options = {
      {160, 328, 1120, 115}, {160, 467, 1120, 115}, {160, 606, 1120, 115}, {160, 745, 1120, 115}};
  expect_moves(options, {
                            {0, Key::kDown, 1},
                            {1, Key::kDown, 2},
                            {2, Key::kUp, 1},
                            {3, Key::kDown, 3},
                            {0, Key::kUp, 0},
                            {2, Key::kLeft, 2},
                            {1, Key::kRight, 1},
                            {9, Key::kDown, 1},
                        });
}

TEST(MoveRectFocusTest, AllMovesOfATwoByTwoGrid) {
  const std::vector<Rect> grid = {
      {100, 100, 200, 100}, {324, 100, 200, 100}, {100, 224, 200, 100}, {324, 224, 200, 100}};
  expect_moves(grid, {
                         {0, Key::kLeft, 0},
                         {0, Key::kRight, 1},
                         {0, Key::kUp, 0},
                         {0, Key::kDown, 2},
                         {1, Key::kLeft, 0},
                         {1, Key::kRight, 1},
                         {1, Key::kUp, 1},
                         {1, Key::kDown, 3},
                         {2, Key::kLeft, 2},
                         {2, Key::kRight, 3},
                         {2, Key::kUp, 0},
                         {2, Key::kDown, 2},
                         {3, Key::kLeft, 2},
                         {3, Key::kRight, 3},
                         {3, Key::kUp, 1},
                         {3, Key::kDown, 3},
                     });
}

TEST(MoveRectFocusTest, EmptyListAndInvalidCurrentIndex) {
  for (const Key key : {Key::kLeft, Key::kRight, Key::kUp, Key::kDown}) {
    for (const std::optional<int> from :
         {std::optional<int>{}, std::optional<int>{-1}, std::optional<int>{0}, std::optional<int>{3}}) {
      EXPECT_EQ(move_rect_focus({}, from, key), 0) << key_name(key);
    }
  }
  // A row of three: from the start (0), Right goes to 1 and Left stays on 0.
  const std::vector<Rect> row = {around(100, 100), around(200, 100), around(300, 100)};
  expect_moves(row, {
                        {std::nullopt, Key::kRight, 1},
                        {-1, Key::kRight, 1},
                        {3, Key::kRight, 1},
                        {7, Key::kLeft, 0},
                        {2, Key::kRight, 2},
                    });
}

TEST(MoveRectFocusTest, NearnessAlongTheAxisDecidesFirst) {
  struct Case {
    const char* name;
    std::vector<Rect> rects;  // index 0 holds the focus
    Key key;
    int expected;
  };
  const Case cases[] = {
      {"far to the side but nearer along Down",
       {around(100, 100), around(900, 110), around(100, 300)},
       Key::kDown,
       1},
      {"far above but a half-plane counts for Right",
       {around(200, 500), around(210, 10), around(610, 500)},
       Key::kRight,
       1},
      {"smaller offset breaks a tie along the axis",
       {around(200, 200), around(400, 260), around(400, 210)},
       Key::kRight,
       2},
      {"mirror images: the lower index wins",
       {around(200, 200), around(400, 300), around(0, 0), around(400, 100)},
       Key::kRight,
       1},
      {"mirror images, higher index listed first",
       {around(200, 200), around(0, 0), around(400, 100), around(400, 300)},
       Key::kRight,
       2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(move_rect_focus(c.rects, 0, c.key), c.expected) << c.name;
  }
}

TEST(MoveRectFocusTest, FallbackAmongLinedUpCentres) {
  // 0, 1 and 2 share the rightmost line, which includes the current rectangle,
  // so the focus stays wherever it is on that line.
  const std::vector<Rect> rects = {around(500, 300), around(500, 200), around(500, 400), around(100, 300)};
  expect_moves(rects, {{0, Key::kRight, 0}, {1, Key::kRight, 1}, {2, Key::kRight, 2}});
}

TEST(MoveRectFocusTest, SameCentreGoesToTheLowerIndex) {
  const std::vector<Rect> twins = {around(300, 300), {290, 280, 20, 40}};
  for (const Key key : {Key::kLeft, Key::kRight, Key::kUp, Key::kDown}) {
    EXPECT_EQ(move_rect_focus(twins, 1, key), 0) << key_name(key);
    EXPECT_EQ(move_rect_focus(twins, 0, key), 0) << key_name(key);
  }
}

TEST(FocusRingTest, Geometry) {
  struct Case {
    Rect rect;
    Rect ring;
    int radius;
  };
  const Case cases[] = {
      {{160, 328, 1120, 115}, {154, 322, 1132, 127}, 18},
      {{10, 10, 2, 2}, {4, 4, 14, 14}, 8},
      {{10, 10, 20, 10}, {4, 4, 32, 22}, 11},
  };
  for (const Case& c : cases) {
    const Rect ring = focus_ring_rect(c.rect, 6);
    EXPECT_EQ(ring, c.ring);
    EXPECT_EQ(focus_ring_radius(ring, 18), c.radius);
  }
}

TEST(FocusRingTest, DrawsOnlyTheOutline) {
  RecordingScreen screen;
  const Color accent{250, 191, 96};
  draw_rect_focus(screen, {160, 328, 1120, 115}, accent);
  draw_rect_focus(screen, {100, 100, 200, 100}, accent, 10, 2, 40);
  EXPECT_THAT(screen.ops(), ElementsAre(OutlineOp{{154, 322, 1132, 127}, accent, 18, 4},
                                        OutlineOp{{90, 90, 220, 120}, accent, 40, 2}));
}

}  // namespace
}  // namespace boralmi
