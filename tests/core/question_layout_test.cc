// The question screen's layout as a function of the screen and the trial,
// with fonts whose line size the test sets.
#include "core/question_layout.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "content/constants.h"
#include "shared/senior_helpers.h"
#include "support/recording_media.h"

namespace boralmi {
namespace {

// Fonts whose code points are half their pixel size wide and whose lines are
// `line_percent` of it apart (Nanum Gothic 117, Noto Sans CJK 145).
class Fonts {
 public:
  explicit Fonts(int line_percent) : line_percent_(line_percent) {}
  const Font& operator()(int size) {
    auto& slot = fonts_[size];
    if (!slot) slot = std::make_unique<RecordingFont>(size / 2, size * line_percent_ / 100, size);
    return *slot;
  }

 private:
  int line_percent_;
  std::map<int, std::unique_ptr<Font>> fonts_;
};

const std::vector<std::string> kFourOptions{"300원", "200원", "400원", "100원"};
const std::string kShort = "라면은 1,200원, 과자는 900원입니다.\n값이 얼마나 차이 날까요?";
const std::string kUnit = "휴지 3개에 7,500원\n휴지 5개에 10,000원\n어느 쪽이 한 개 값이 더 쌀까요?";
const std::string kBundle =
    "두부를 4개 사려고 합니다.\n낱개로 4개 사기 (1,600원씩)\n4개 묶음 사기 (6,100원)\n어느 쪽이 더 쌀까요?";

QuestionLayout lay_out(int width, int height, int columns, const std::string& prompt, int line_percent,
                       const std::vector<std::string>& options = kFourOptions) {
  Fonts fonts(line_percent);
  const ScreenConfig config = make_screen_config(width, height);
  return lay_out_question(width, height, columns, prompt, options, config.font_size_medium,
                          [&fonts](int size) -> const Font& { return fonts(size); });
}

// A question that fits the board's usual height keeps the usual layout: this
// game's single column on the largest and the smallest screen, and the
// engine's default of two columns.
TEST(QuestionLayout, AShortQuestionKeepsTheUsualLayout) {
  struct Case {
    const char* name;
    int width, height, columns;
    Rect board, prompt;
    std::vector<Rect> options;
    int size;
  } cases[] = {
      {"one column, 1440 x 900",
       1440,
       900,
       1,
       {160, 130, 1120, 172},
       {188, 150, 1064, 132},
       {{160, 328, 1120, 115}, {160, 467, 1120, 115}, {160, 606, 1120, 115}, {160, 745, 1120, 115}},
       49},
      {"one column, 1100 x 740",
       1100,
       740,
       1,
       {40, 130, 1020, 172},
       {68, 150, 964, 132},
       {{40, 328, 1020, 75}, {40, 427, 1020, 75}, {40, 526, 1020, 75}, {40, 625, 1020, 75}},
       40},
      // Two rows of buttons at their largest height (126); the board takes the rest up to its limit (380).
      {"two columns, 1440 x 900",
       1440,
       900,
       2,
       {160, 130, 1120, 380},
       {188, 150, 1064, 340},
       {{160, 536, 548, 126}, {732, 536, 548, 126}, {160, 686, 548, 126}, {732, 686, 548, 126}},
       49},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QuestionLayout layout = lay_out(c.width, c.height, c.columns, kShort, 117);
    EXPECT_EQ(layout.board, c.board);
    EXPECT_EQ(layout.prompt, c.prompt);
    EXPECT_EQ(layout.options, c.options);
    EXPECT_EQ(layout.prompt_size, c.size);
    EXPECT_EQ(layout.option_size, c.size);
  }
}

TEST(QuestionLayout, EveryPossibleHeightFillsTheScreen) {
  for (int h = 740; h <= 900; ++h) {
    const QuestionLayout layout = lay_out(1440, h, 1, kShort, 117);
    EXPECT_EQ(layout.options[0].height, (h - 438) / 4) << h;
    EXPECT_EQ(layout.board.height, 170 + (h - 438) % 4) << h;
    EXPECT_EQ(layout.options[3].bottom(), h - 40) << h;
  }
}

// A long question is never hidden under the first answer and never drawn
// smaller than the answers: the board grows with it and the buttons give up
// height, the layout's gaps kept; with either face, on every screen height.
TEST(QuestionLayout, ALongQuestionGrowsTheBoardAndStaysVisible) {
  for (const int line_percent : {117, 145}) {
    for (const std::string* prompt : {&kUnit, &kBundle}) {
      for (const int height : {740, 810, 900}) {
        for (const int width : {1100, 1440}) {
          SCOPED_TRACE(testing::Message()
                       << width << " x " << height << ", lines " << line_percent << "%, " << *prompt);
          Fonts fonts(line_percent);
          const QuestionLayout layout = lay_out(width, height, 1, *prompt, line_percent);
          const Font& question = fonts(layout.prompt_size);
          const Font& answer = fonts(layout.option_size);
          const int lines = static_cast<int>(wrap_text(*prompt, question, layout.prompt.width).size());
          EXPECT_LE(lines * (question.line_size() + 8) - 8, layout.prompt.height) << "the question fits";
          EXPECT_EQ(layout.prompt, layout.board.inflated(-56, -40));
          EXPECT_EQ(layout.board.y, 130);
          EXPECT_EQ(layout.options[0].y, layout.board.bottom() + 26);
          for (size_t i = 1; i < 4; ++i) EXPECT_EQ(layout.options[i].y, layout.options[i - 1].bottom() + 24);
          EXPECT_LE(layout.options[3].bottom(), height - 40);
          EXPECT_GE(layout.options[0].height, answer.line_size() + 16) << "a line of the answer and room";
          EXPECT_GE(layout.prompt_size, layout.option_size);
          EXPECT_GE(layout.option_size, kMinQuestionTextSize);
        }
      }
    }
  }
}

// With the shipped face's line size the board grows enough for the question
// to keep the medium size on the largest screen; on the smallest the bundle
// question and its answers share a smaller size.
TEST(QuestionLayout, SizesWithTheShippedFacesLines) {
  struct Case {
    int height;
    const std::string* prompt;
    int size;
    int board_height;
  } cases[] = {
      {900, &kUnit, 49, 3 * (57 + 8) - 8 + 40},
      {900, &kBundle, 49, 4 * (57 + 8) - 8 + 40},
      {740, &kUnit, 40, 3 * (46 + 8) - 8 + 40},
      // 38 (44-pixel lines) leaves the buttons 58 pixels, short of a line and room (60).
      {740, &kBundle, 36, 4 * (42 + 8) - 8 + 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(*c.prompt);
    const QuestionLayout layout = lay_out(1440, c.height, 1, *c.prompt, 117);
    EXPECT_EQ(layout.prompt_size, c.size);
    EXPECT_EQ(layout.option_size, c.size);
    EXPECT_EQ(layout.board.height, c.board_height);
  }
}

// The browser's screens for a phone or tablet either way round, with each of
// the questions and either face: the question stays at least the answers'
// size, every part lies on the screen under the top bar without touching
// another, and the buttons hold a line of their answer and stay large.
TEST(QuestionLayout, UprightAndLowScreensKeepTheQuestionLargeAndNothingOverlapping) {
  struct Case {
    const char* name;
    int width, height;
    bool side_by_side;
    // The smallest question and answer size in logical pixels: 20 CSS pixels
    // on a phone (390 x 844 shows the screen at 0.54, 844 x 390 at 0.59), 24
    // on a tablet (768 x 1024 at 1.07).
    int min_text;
  };
  const Case cases[] = {
      {"a phone upright", 720, 1558, false, 37},
      {"a tablet upright", 720, 960, false, 23},
      {"barely upright", 720, 900, false, kMinQuestionTextSize},
      {"a phone on its side", 1440, 665, true, 35},
      {"very wide", 1440, 600, true, 35},
  };
  const auto overlap = [](const Rect& a, const Rect& b) {
    return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
  };
  for (const Case& c : cases) {
    for (const int line_percent : {117, 145}) {
      for (const std::string* prompt : {&kShort, &kUnit, &kBundle}) {
        SCOPED_TRACE(testing::Message() << c.name << ", lines " << line_percent << "%, " << *prompt);
        Fonts fonts(line_percent);
        const QuestionLayout layout = lay_out(c.width, c.height, 1, *prompt, line_percent);
        const Font& question = fonts(layout.prompt_size);
        const int lines = static_cast<int>(wrap_text(*prompt, question, layout.prompt.width).size());
        EXPECT_LE(lines * (question.line_size() + 8) - 8, layout.prompt.height) << "the question fits";
        EXPECT_GE(layout.prompt_size, layout.option_size);
        EXPECT_GE(layout.option_size, c.min_text);
        EXPECT_GE(layout.board.y, 16 + top_bar_height(c.width, c.height) + 18) << "under the top bar";
        EXPECT_GE(layout.board.x, 0);
        EXPECT_LE(layout.board.right(), c.width);
        ASSERT_EQ(layout.options.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
          const Rect& option = layout.options[i];
          EXPECT_FALSE(overlap(option, layout.board)) << i;
          if (i > 0) {
            EXPECT_FALSE(overlap(option, layout.options[i - 1])) << i;
          }
          EXPECT_GE(option.x, 0);
          EXPECT_LE(option.right(), c.width);
          EXPECT_LE(option.bottom(), c.height - 40);
          EXPECT_GE(option.height, std::max(60, fonts(layout.option_size).line_size() + 16)) << i;
          EXPECT_GE(option.width, c.width / 3) << i;
        }
        // Side by side, the buttons stand right of the board; otherwise under it.
        EXPECT_EQ(layout.options[0].x > layout.board.right(), c.side_by_side);
        EXPECT_EQ(layout.options[0].y > layout.board.bottom(), !c.side_by_side);
      }
    }
  }
}

// Past what the buttons can give, the question and the answers shrink down to
// the smallest size; there the board holds the whole question.
TEST(QuestionLayout, AQuestionTooLongForAnySizeStopsAtTheSmallestAndStaysWhole) {
  std::string prompt;
  for (int i = 0; i < 12; ++i) prompt += "줄 " + std::to_string(i) + "\n";
  Fonts fonts(117);
  const QuestionLayout layout = lay_out(1440, 740, 1, prompt, 117);
  EXPECT_EQ(layout.prompt_size, kMinQuestionTextSize);
  EXPECT_EQ(layout.option_size, kMinQuestionTextSize);
  const int lines =
      static_cast<int>(wrap_text(prompt, fonts(kMinQuestionTextSize), layout.prompt.width).size());
  EXPECT_LE(lines * (fonts(kMinQuestionTextSize).line_size() + 8) - 8, layout.prompt.height);
  EXPECT_GE(layout.options[0].y, layout.board.bottom() + 26);
}

// An answer too long for its button on one line gets a smaller size than the
// question; the others keep theirs.
TEST(QuestionLayout, AnAnswerTooWideForOneLineGetsASmallerSize) {
  const std::vector<std::string> options{"300원", std::string(45, 'w'), "400원", "100원"};
  // 45 code points of 24 pixels would need 1080 of the 1092 a 1120-wide button keeps free; at 1100 wide 992.
  const QuestionLayout wide = lay_out(1440, 900, 1, kShort, 117, options);
  EXPECT_EQ(wide.option_size, 49);
  const QuestionLayout narrow = lay_out(1100, 900, 1, kShort, 117, options);
  EXPECT_EQ(narrow.prompt_size, 49);
  EXPECT_LE(45 * (narrow.option_size / 2), 1020 - 28);
  EXPECT_LT(narrow.option_size, 49);
}

}  // namespace
}  // namespace boralmi
