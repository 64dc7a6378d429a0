/*
 * Draws onto a RecordingScreen with a fixed-width fake font and compares the recorded operations
 * with positions worked out by hand. The button and wrapped-text tests run tables of cases, each
 * on a fresh screen, and reduce the recorded texts to small comparable structs: Placed keeps a
 * line's centre, Row its top-left corner.
 */
#include "shared/senior_helpers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/recording_media.h"

namespace boralmi {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr Color kFill{255, 255, 255};
constexpr Color kBorder{186, 186, 150};
constexpr Color kInk{48, 50, 62};

TEST(DrawPanelTest, FillsThenOutlines) {
  RecordingScreen screen;
  // No outline width is passed here, so the expected 2 pins the default. ElementsAre also fixes
  // the order: an outline recorded before its fill would fail.
  draw_panel(screen, {188, 150, 1064, 132}, kFill, kBorder, 24);
  draw_panel(screen, {1, 2, 3, 4}, kFill, kBorder, 7, 5);
  EXPECT_THAT(screen.ops(),
              ElementsAre(RoundedRectOp{{188, 150, 1064, 132}, kFill, 24},
                          OutlineOp{{188, 150, 1064, 132}, kBorder, 24, 2},
                          RoundedRectOp{{1, 2, 3, 4}, kFill, 7}, OutlineOp{{1, 2, 3, 4}, kBorder, 7, 5}));
}

// Where a drawn line of text stands: its text and the centre of its image.
struct Placed {
  std::string text;
  int cx;
  int cy;
  friend bool operator==(const Placed&, const Placed&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Placed& p) {
    return os << "\"" << p.text << "\" centred at (" << p.cx << ", " << p.cy << ")";
  }
};

std::vector<Placed> placed_texts(const RecordingScreen& screen) {
  std::vector<Placed> out;
  for (const ImageOp& op : screen.texts()) out.push_back({op.text, op.centerx(), op.centery()});
  return out;
}

// A label of 44 + 2 + 45 characters at 12 pixels is 1092 wide, just the inner width, and stays
// whole. At 1 pixel each, 546 + 2 + 545 gives 1093, so it is wrapped; that collapses the double
// space, and the remaining 1092 pixels fit on one line.
TEST(DrawButtonTest, KeepsTheLinesThatFitCentredOnTheButton) {
  const std::string a44(44, 'a');
  const std::string b45(45, 'b');
  const std::string a546(546, 'a');
  const std::string b545(545, 'b');
  const std::string x60(60, 'x');
  const std::string y60(60, 'y');
  const std::string z60(60, 'z');
  // The inner width is 1120 - 28. For height, (115 - 12) / 50 leaves room for two lines, so a
  // third is dropped and the pair is centred 25 above and below 385. A height of 100 gives 88 /
  // 50, one line; a height of 40 gives none, yet one line is still drawn.
  const Rect option{160, 328, 1120, 115};  // inner width 1092, centre (720, 385)
  struct Case {
    const char* name;
    Rect rect;
    int char_width;
    std::string label;
    std::vector<Placed> expected;
  };
  // Line size 50. A label drawn whole keeps its double space; a wrapped one has single spaces.
  const Case cases[] = {
      {"fits", option, 12, "보랄미 12,500원", {{"보랄미 12,500원", 720, 385}}},
      {"exactly the inner width stays whole", option, 12, a44 + "  " + b45, {{a44 + "  " + b45, 720, 385}}},
      {"one pixel wider wraps", option, 1, a546 + "  " + b545, {{a546 + " " + b545, 720, 385}}},
      {"three lines keep two", option, 12, x60 + " " + y60 + " " + z60, {{x60, 720, 360}, {y60, 720, 410}}},
      {"height - 12 bounds the lines",
       {0, 0, 200, 100},
       12,
       "aaaaaaaaaaaaaaa bbbbb",
       {{"aaaaaaaaaaaaaaa", 100, 50}}},
      {"button lower than a line shows one line",
       {0, 0, 200, 40},
       12,
       "aaaaaaaaaaaaaaa bbbbb",
       {{"aaaaaaaaaaaaaaa", 100, 20}}},
  };
  for (const Case& c : cases) {
    RecordingScreen screen;
    const RecordingFont font(c.char_width, 50);
    draw_button(screen, c.rect, c.label, font, kFill, kBorder, kInk);
    EXPECT_THAT(placed_texts(screen), ElementsAreArray(c.expected)) << c.name;
    for (const ImageOp& op : screen.texts()) EXPECT_EQ(op.color, kInk) << c.name;
    // Asserted first because the lines below index ops() directly. The panel must come before the
    // text.
    ASSERT_GE(screen.ops().size(), 2u) << c.name;
    EXPECT_EQ(screen.ops()[0], DrawOp(RoundedRectOp{c.rect, kFill, 18})) << c.name;
    EXPECT_EQ(screen.ops()[1], DrawOp(OutlineOp{c.rect, kBorder, 18, 3})) << c.name;
  }
}

// A drawn line of text by its top-left corner.
struct Row {
  std::string text;
  int x;  // left edge of the image
  int y;  // top edge of the image
  friend bool operator==(const Row&, const Row&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << "\"" << r.text << "\" at (" << r.x << ", " << r.y << ")";
  }
};

TEST(DrawWrappedTextTest, CentresTheBlockVerticallyWithoutClipping) {
  struct Case {
    const char* name;
    std::string text;
    Rect rect;
    TextAlign align;
    int image_height;
    std::vector<Row> expected;
  };
  // Line size 50 and gap 8 make a line height of 58; 10 pixels per code point.
  const Rect board{188, 150, 1064, 132};
  // Two lines make a block of 50 + 58 = 108, as no gap follows the last one, so the top is 150 +
  // (132 - 108) / 2 = 162; at height 131 the spare 23 halves to 11 and gives 161. Three lines need
  // 166 and start at the top edge, not above it. Across, "one" is 30 wide: 720 - 15 = 705.
  const Case cases[] = {
      {"two lines", "one\ntwo", board, TextAlign::kCenter, 50, {{"one", 705, 162}, {"two", 705, 220}}},
      {"three lines overflow below",
       "a\nb\nc",
       board,
       TextAlign::kCenter,
       50,
       {{"a", 715, 150}, {"b", 715, 208}, {"c", 715, 266}}},
      {"odd spare pixel goes below",
       "one\ntwo",
       {188, 150, 1064, 131},
       TextAlign::kCenter,
       50,
       {{"one", 705, 161}, {"two", 705, 219}}},
      {"empty text is a one-line block", "", board, TextAlign::kCenter, 50, {{"", 720, 191}}},
      {"left aligned", "one\ntwo", board, TextAlign::kLeft, 50, {{"one", 188, 162}, {"two", 188, 220}}},
      {"image top stays on the line's slot",
       "one\ntwo",
       board,
       TextAlign::kCenter,
       41,
       {{"one", 705, 162}, {"two", 705, 220}}},
      {"wraps at the rectangle's width",
       "aaaa bbbb",
       {0, 0, 80, 200},
       TextAlign::kCenter,
       50,
       {{"aaaa", 20, 46}, {"bbbb", 20, 104}}},
  };
  for (const Case& c : cases) {
    RecordingScreen screen;
    RecordingFont font(10, 50);
    font.set_image_height(c.image_height);
    draw_wrapped_text(screen, c.text, font, kInk, c.rect, 8, c.align);
    std::vector<Row> drawn;
    for (const ImageOp& op : screen.texts()) drawn.push_back({op.text, op.x, op.y});
    EXPECT_THAT(drawn, ElementsAreArray(c.expected)) << c.name;
    EXPECT_EQ(screen.ops().size(), c.expected.size()) << c.name << ": draws only its lines";
  }
}

TEST(DrawWrappedTextTest, LineGapSpacesLines) {
  RecordingScreen screen;
  const RecordingFont font(10, 50);
  // With gap 0 the two lines fill the height of 100 exactly, so the block starts at 0.
  draw_wrapped_text(screen, "a\nb", font, kInk, {0, 0, 100, 100}, 0);
  const std::vector<ImageOp> texts = screen.texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].y, 0);
  EXPECT_EQ(texts[1].y, 50);
}

}  // namespace
}  // namespace boralmi
