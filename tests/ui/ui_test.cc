#include "ui/ui.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "content/constants.h"
#include "content/language.h"
#include "shared/keyboard_nav.h"
#include "support/kept_fonts.h"
#include "support/recording_media.h"

namespace boralmi {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// How an expected text is anchored: by the centre of its image, its top-left
// or its top-right corner.
enum class Anchor { kCenter, kTopLeft, kTopRight };

// A drawn text as the renderer should place it. Fonts are told apart by their
// pixel size, which the test loader makes the image height.
struct Shown {
  std::string text;
  Color color;
  int font_size;
  Anchor anchor;
  Point at;
  friend bool operator==(const Shown&, const Shown&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Shown& s) {
    os << "\"" << s.text << "\" size " << s.font_size << " rgb(" << int{s.color.r} << "," << int{s.color.g}
       << "," << int{s.color.b} << ") ";
    os << (s.anchor == Anchor::kCenter    ? "centred at"
           : s.anchor == Anchor::kTopLeft ? "top-left at"
                                          : "top-right at");
    return os << " (" << s.at.x << ", " << s.at.y << ")";
  }
};

// A drawn image read by the given anchor.
Shown read(const ImageOp& op, Anchor anchor) {
  Point at{op.centerx(), op.centery()};
  if (anchor == Anchor::kTopLeft) at = {op.x, op.y};
  if (anchor == Anchor::kTopRight) at = {op.x + op.width, op.y};
  return {op.text, op.color, op.height, anchor, at};
}

// The drawn texts, each read by the anchor of the expected row at its position.
std::vector<Shown> shown(const RecordingScreen& screen, const std::vector<Shown>& expected) {
  std::vector<Shown> out;
  const std::vector<ImageOp> texts = screen.texts();
  for (size_t i = 0; i < texts.size(); ++i) {
    out.push_back(read(texts[i], i < expected.size() ? expected[i].anchor : Anchor::kCenter));
  }
  return out;
}

class UIRendererTest : public ::testing::Test {
 protected:
  // Fonts whose code points are half their pixel size wide, and whose line
  // size and image height are `line_percent` of it.
  std::unique_ptr<UIRenderer> make(const ScreenConfig& config, int line_percent = 100) {
    return std::make_unique<UIRenderer>(
        screen, lang, config, kept_fonts([this, line_percent](int size) -> std::unique_ptr<Font> {
          loaded_sizes.push_back(size);
          return std::make_unique<RecordingFont>(size / 2, size * line_percent / 100, size);
        }));
  }

  RecordingScreen screen;
  LanguageManager lang;
  std::vector<int> loaded_sizes;
  const RecordingFont medium{24, 49, 49};  // the medium font of a 1440 x 900 screen, as make() loads it
};

TEST_F(UIRendererTest, LoadsLargeMediumSmallInOrder) {
  const auto ui = make(make_screen_config(1440, 900));
  EXPECT_THAT(loaded_sizes, ElementsAre(67, 49, 34));
  EXPECT_THAT(screen.ops(), IsEmpty());
}

// The menu: the title, the subtitle once, and three buttons one above the
// other below it, "시작하기" the largest and first, each label in its button.
TEST_F(UIRendererTest, MenuIsTitleSubtitleAndThreeButtons) {
  const std::string subtitle(lang.get_subtitle());
  for (const auto& [w, h] : {std::pair{1440, 900}, std::pair{1100, 740}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    screen.clear();
    const auto ui = make(make_screen_config(w, h));
    ui->draw_menu({}, 1);
    const std::vector<PlacedButton> buttons = ui->menu_buttons();
    ASSERT_EQ(buttons.size(), 3u);
    const std::vector<ImageOp> texts = screen.texts();
    ASSERT_EQ(texts.size(), 5u) << "no hint lines";
    EXPECT_EQ(read(texts[0], Anchor::kCenter).text, "보랄미");
    EXPECT_EQ((Point{texts[0].centerx(), texts[0].centery()}), (Point{w / 2, 120}));
    EXPECT_EQ(texts[1].text, subtitle);
    EXPECT_EQ((Point{texts[1].centerx(), texts[1].centery()}), (Point{w / 2, 190}));
    const std::pair<ScreenButton, const char*> expected[] = {{ScreenButton::kStart, "시작하기"},
                                                             {ScreenButton::kGuide, "게임 안내"},
                                                             {ScreenButton::kProgress, "지난 기록"}};
    for (size_t i = 0; i < 3; ++i) {
      const Rect& r = buttons[i].rect;
      EXPECT_EQ(buttons[i].button, expected[i].first);
      EXPECT_EQ(texts[2 + i].text, expected[i].second);
      EXPECT_EQ((Point{texts[2 + i].centerx(), texts[2 + i].centery()}), (Point{r.centerx(), r.centery()}));
      EXPECT_EQ(r.centerx(), w / 2);
      EXPECT_GE(r.height, 88) << "a large box";
      EXPECT_GE(r.y, texts[1].rect().bottom() + 20);
      EXPECT_LE(r.bottom(), h - 40);
      if (i > 0) {
        EXPECT_GE(r.y, buttons[i - 1].rect.bottom() + 20);
        EXPECT_LT(r.width * r.height, buttons[0].rect.width * buttons[0].rect.height)
            << "the start is largest";
        EXPECT_LT(texts[2 + i].height, texts[2].height);
      }
    }
    // The ring is around the focused one only.
    std::vector<Rect> accent;
    for (const OutlineOp& o : screen.all<OutlineOp>()) {
      if (o.color == colors::ACCENT) accent.push_back(o.rect);
    }
    EXPECT_EQ(accent, std::vector<Rect>{focus_ring_rect(buttons[1].rect, 6)});
  }
}

// An adaptive player's menu: where the game starts in the subtitle's place, and
// "1단계부터 하기" beside the start button; with every other button there, the
// menu still stands on the lowest and the narrowest screens, no two buttons overlap
// and each label fits its button.
TEST_F(UIRendererTest, AdaptiveMenuSaysWhereItStartsAndStillFits) {
  const MenuView view{.players = true,
                      .player_line = "김영희 님",
                      .reading = ReadingSwitch::kOff,
                      .start_line = "7단계부터 시작합니다",
                      .from_first = true};
  for (const auto& [w, h] : {std::pair{1440, 900}, std::pair{1100, 740}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    screen.clear();
    const auto ui = make(make_screen_config(w, h));
    ui->draw_menu(view, 0);
    const auto start_line = screen.find_text("7단계부터 시작합니다");
    ASSERT_TRUE(start_line.has_value());
    EXPECT_EQ((Point{start_line->centerx(), start_line->centery()}), (Point{w / 2, 190}));
    EXPECT_FALSE(screen.find_text(lang.get_subtitle()).has_value());
    const std::vector<PlacedButton> buttons = ui->menu_buttons(view);
    ASSERT_EQ(buttons.size(), 6u);
    EXPECT_EQ(buttons[0].button, ScreenButton::kStart);
    EXPECT_EQ(buttons[1].button, ScreenButton::kStartFirst);
    EXPECT_EQ(buttons[1].rect.y, buttons[0].rect.y) << "in the start button's row";
    for (size_t i = 0; i < buttons.size(); ++i) {
      const Rect& r = buttons[i].rect;
      EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.right() <= w && r.bottom() <= h) << i;
      for (size_t j = 0; j < i; ++j) {
        const Rect& o = buttons[j].rect;
        EXPECT_TRUE(r.x >= o.right() || o.x >= r.right() || r.y >= o.bottom() || o.y >= r.bottom())
            << i << " overlaps " << j;
      }
    }
    const auto first = screen.find_text("1단계부터 하기");
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(buttons[1].rect.contains({first->rect().x, first->rect().y}));
    EXPECT_LE(first->rect().right(), buttons[1].rect.right());
  }
}

TEST_F(UIRendererTest, GeometryFollowsTheConfigNotTheWindow) {
  RecordingScreen small_window(800, 600);
  UIRenderer ui(small_window, lang, make_screen_config(1440, 900),
                kept_fonts([](int size) { return std::make_unique<RecordingFont>(size / 2, size, size); }));
  ui.draw_menu();
  const auto start = small_window.find_text("시작하기");
  ASSERT_TRUE(start.has_value());
  EXPECT_EQ(start->centerx(), 720);
  EXPECT_GT(start->centery(), 300);
}

bool overlap(const Rect& a, const Rect& b) {
  return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

bool inside(const Rect& inner, const Rect& outer) {
  return outer.x <= inner.x && inner.right() <= outer.right() && outer.y <= inner.y &&
         inner.bottom() <= outer.bottom();
}

// Every drawn text lies inside `box`, and no two overlap.
void expect_apart_and_inside(const std::vector<ImageOp>& texts, const Rect& box) {
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_TRUE(inside(texts[i].rect(), box)) << texts[i] << " leaves the box";
    for (size_t j = i + 1; j < texts.size(); ++j) {
      EXPECT_FALSE(overlap(texts[i].rect(), texts[j].rect())) << texts[i] << " overlaps " << texts[j];
    }
  }
}

TEST_F(UIRendererTest, TopBarOnTheLargestScreen) {
  make(make_screen_config(1440, 900))
      ->draw_top_bar({"20단계 중 1단계", "5문제 중 1번째"}, "알맞은 것을 골라 주세요.",
                     std::vector<std::string>{"이번 단계", "맞힌 문제 0"});
  const Rect box{20, 16, 1400, 96};
  // The stop button at the bar's right end, 8 pixels in, 80 high: its label
  // (4 x 17 pixels) and 24 pixels either side.
  const Rect stop{1296, 24, 116, 80};
  ASSERT_GE(screen.ops().size(), 4u);
  EXPECT_EQ(screen.ops()[0], DrawOp(RoundedRectOp{box, colors::WHITE, 18}));
  EXPECT_EQ(screen.ops()[1], DrawOp(OutlineOp{box, colors::PANEL_BORDER, 18, 2}));
  EXPECT_EQ(screen.ops()[2], DrawOp(RoundedRectOp{stop, colors::WHITE, 18}));
  EXPECT_EQ(screen.ops()[3], DrawOp(OutlineOp{stop, colors::DARK_GRAY, 18, 3}));
  // Lines of 34 pixels, one line size apart and centred in the box's 96
  // pixels; the score 24 pixels left of the stop button.
  const std::vector<Shown> expected{
      {"그만하기", colors::BLACK, 34, Anchor::kCenter, {stop.centerx(), stop.centery()}},
      {"20단계 중 1단계", colors::BLACK, 34, Anchor::kTopLeft, {40, 30}},
      {"5문제 중 1번째", colors::BLACK, 34, Anchor::kTopLeft, {40, 64}},
      {"이번 단계", colors::BLACK, 34, Anchor::kTopRight, {1272, 30}},
      {"맞힌 문제 0", colors::BLACK, 34, Anchor::kTopRight, {1272, 64}},
      {"알맞은 것을 골라 주세요.", colors::HEADER, 49, Anchor::kCenter, {720, 64}},
  };
  EXPECT_THAT(shown(screen, expected), ElementsAreArray(expected));
}

// Whatever the face's line size, no two lines of the top bar overlap and all
// stay inside its box: too many lines, or a centre line too wide for the
// middle, get a smaller font.
TEST_F(UIRendererTest, TopBarLinesNeverOverlapAndStayInTheBox) {
  struct Case {
    const char* name;
    int w, h;
    int line_percent;  // of the pixel size
    std::vector<std::string> left;
    std::string center;
    std::vector<std::string> right;
  };
  const std::vector<std::string> progress{"20단계 중 20단계", "5문제 중 5번째"};
  const std::vector<std::string> score{"이번 단계", "맞힌 문제 5"};
  const Case cases[] = {
      {"play, 1440 x 900, Nanum Gothic's 1.17 em", 1440, 900, 117, progress, "알맞은 것을 골라 주세요.",
       score},
      {"play, 1100 x 740, Nanum Gothic's 1.17 em", 1100, 740, 117, progress, "알맞은 것을 골라 주세요.",
       score},
      {"play, 1440 x 900, Noto Sans CJK's 1.45 em", 1440, 900, 145, progress, "알맞은 것을 골라 주세요.",
       score},
      {"three left lines and two right ones", 1100, 740, 145, {"x", "y", "z"}, "", {"r1", "r2"}},
      {"a centre line too wide for the middle", 1100, 740, 117, progress, std::string(60, 'w'), score},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen.clear();
    const auto ui = make(make_screen_config(c.w, c.h), c.line_percent);
    ui->draw_top_bar(c.left, c.center, c.right);
    std::vector<ImageOp> texts = screen.texts();
    ASSERT_EQ(texts.size(), 1 + c.left.size() + c.right.size() + (c.center.empty() ? 0 : 1));
    expect_apart_and_inside(texts, {20, 16, c.w - 40, 96});
    const Rect stop = ui->stop_button();
    EXPECT_EQ(texts[0].text, "그만하기");
    EXPECT_TRUE(inside(texts[0].rect(), stop));
    texts.erase(texts.begin());
    for (size_t i = 0; i < c.left.size(); ++i) EXPECT_EQ(texts[i].x, 40) << texts[i];
    for (size_t i = 0; i < c.right.size(); ++i) {
      EXPECT_EQ(texts[c.left.size() + i].rect().right(), stop.x - 24) << texts[c.left.size() + i];
    }
    for (const ImageOp& text : texts) EXPECT_FALSE(overlap(text.rect(), stop)) << text;
    if (!c.center.empty()) {
      EXPECT_EQ(texts.back().centerx(), c.w / 2);
    }
  }
}

// During the feedback the top bar shows the message (and the hint) in place of
// the progress lines and the centre line; the score stays at the right.
TEST_F(UIRendererTest, FeedbackTakesTheTopBarBesideTheScore) {
  const std::string wrong = "값을 다시 견주어 보세요. 정답은 낱개로 4개 사기 (1,600원씩)입니다.";
  const std::string hint = "화면을 누르면 계속합니다.";
  struct Case {
    const char* name;
    int w, h;
    int line_percent;
    Feedback feedback;
    int message_size;  // the size the message is placed at
  };
  const Case cases[] = {
      {"right, 1440 x 900: the medium size", 1440, 900, 117, {"맞았습니다.", colors::SUCCESS, ""}, 49},
      // 57 + 39 pixels of lines would not fit the box's 88: the message gives way to the hint.
      {"wrong, 1440 x 900: smaller, for the hint under it", 1440, 900, 117, {wrong, colors::ERROR, hint}, 41},
      // The stop button leaves the message less room here: a size below the medium.
      {"wrong, 1100 x 740", 1100, 740, 117, {wrong, colors::ERROR, hint}, 38},
      {"wrong, 1100 x 740, Noto Sans CJK", 1100, 740, 145, {wrong, colors::ERROR, hint}, 32},
      {"a message too long for one line wraps", 1100, 740, 100, {wrong + " " + wrong, colors::ERROR, ""}, 38},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen.clear();
    const auto ui = make(make_screen_config(c.w, c.h), c.line_percent);
    ui->draw_feedback(c.feedback, {"점수 5"});
    const Rect box{20, 16, c.w - 40, 96};
    const Rect stop = ui->stop_button();
    EXPECT_EQ(screen.all<OutlineOp>(),
              (std::vector<OutlineOp>{{box, colors::PANEL_BORDER, 18, 2}, {stop, colors::DARK_GRAY, 18, 3}}));
    std::vector<ImageOp> texts = screen.texts();
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, "그만하기");
    texts.erase(texts.begin());
    EXPECT_EQ(texts[0].text, "점수 5");
    EXPECT_EQ(texts[0].rect().right(), stop.x - 24);
    expect_apart_and_inside(texts, box);
    std::string message;
    std::string shown_hint;
    for (size_t i = 1; i < texts.size(); ++i) {
      EXPECT_LE(texts[i].rect().right(), texts[0].x - 24) << texts[i] << " comes near the score";
      if (texts[i].color == c.feedback.color) {
        message += (message.empty() ? "" : " ") + texts[i].text;
        EXPECT_EQ(texts[i].width, c.message_size / 2 * utf8_length(texts[i].text)) << "message size";
      } else {
        EXPECT_EQ(texts[i].color, colors::DARK_GRAY);
        shown_hint += texts[i].text;
      }
    }
    EXPECT_EQ(message, c.feedback.message);
    EXPECT_EQ(shown_hint, c.feedback.hint);
  }
}

// On the narrow bar of a phone held upright, the message would go below the
// small size beside the score: it takes the score's place instead.
TEST_F(UIRendererTest, NarrowBarGivesTheScoresPlaceToTheMessage) {
  const std::string wrong = "아쉽습니다. 정답은 ‘낱개로 4켤레 사기 (1,500원씩)’입니다.";
  const auto ui = make(make_screen_config(720, 1558), 145);
  ui->draw_feedback({wrong + " " + wrong, colors::ERROR, "화면을 누르면 다음으로 넘어갑니다."},
                    {"이번 단계", "맞힌 문제 1"});
  int message_size = 0, hint_size = 0;
  for (const ImageOp& text : screen.texts()) {
    EXPECT_NE(text.text, "맞힌 문제 1");
    const int size = 2 * text.width / std::max(1, static_cast<int>(utf8_length(text.text)));
    if (text.color == colors::ERROR) message_size = size;
    if (text.color == colors::DARK_GRAY) hint_size = size;
  }
  EXPECT_GT(hint_size, 0);
  EXPECT_GE(message_size, hint_size) << "the message no smaller than the hint's small size";
}

// The title, the lines and the hint stand at least their line sizes apart, the
// title and the hint half a line more (these fonts' line size is their pixel
// size): lower than the fixed places where those are too close.
TEST_F(UIRendererTest, ResultScreens) {
  struct Case {
    const char* name;
    int w;
    int h;
    bool game;
    std::vector<std::string> lines;
    uint8_t alpha;
    std::vector<Shown> expected;
  };
  const Case cases[] = {
      {"level complete, 1440 x 900",
       1440,
       900,
       false,
       {"5문제 가운데 4문제를 맞혔습니다."},
       215,
       {{"3단계를 마쳤습니다.", colors::SUCCESS, 67, Anchor::kCenter, {720, 370}},
        {"5문제 가운데 4문제를 맞혔습니다.",
         colors::BLACK,
         49,
         Anchor::kCenter,
         {720, 370 + (67 + 49) / 2 + 49 / 2}},
        {"화면을 누르면 다음 단계로 갑니다.", colors::DARK_GRAY, 34, Anchor::kCenter, {720, 635}}}},
      {"game complete, 1440 x 900, two lines",
       1440,
       900,
       true,
       {"a", "b"},
       225,
       {{"모든 단계를 마쳤습니다.", colors::SUCCESS, 67, Anchor::kCenter, {720, 380}},
        {"a", colors::BLACK, 49, Anchor::kCenter, {720, 462}},
        {"b", colors::BLACK, 49, Anchor::kCenter, {720, 462 + 49}},
        {"화면을 누르면 처음 화면으로 돌아갑니다.",
         colors::DARK_GRAY,
         34,
         Anchor::kCenter,
         {720, 511 + (49 + 34) / 2 + 34 / 2}}}},
      {"level complete, 1100 x 740, no lines",
       1100,
       740,
       false,
       {},
       215,
       {{"3단계를 마쳤습니다.", colors::SUCCESS, 55, Anchor::kCenter, {550, 290}},
        {"화면을 누르면 다음 단계로 갑니다.", colors::DARK_GRAY, 28, Anchor::kCenter, {550, 525}}}},
      {"game complete, 1100 x 740",
       1100,
       740,
       true,
       {"100문제 가운데 87문제를 맞혔습니다."},
       225,
       {{"모든 단계를 마쳤습니다.", colors::SUCCESS, 55, Anchor::kCenter, {550, 300}},
        {"100문제 가운데 87문제를 맞혔습니다.",
         colors::BLACK,
         40,
         Anchor::kCenter,
         {550, 300 + (55 + 40) / 2 + 40 / 2}},
        {"화면을 누르면 처음 화면으로 돌아갑니다.", colors::DARK_GRAY, 28, Anchor::kCenter, {550, 485}}}},
  };
  for (const Case& c : cases) {
    screen.clear();
    const auto ui = make(make_screen_config(c.w, c.h));
    c.game ? ui->draw_game_complete(c.lines) : ui->draw_level_complete(3, c.lines);
    ASSERT_FALSE(screen.ops().empty()) << c.name;
    EXPECT_EQ(screen.ops().front(), DrawOp(WhiteLayerOp{c.alpha})) << c.name << ": overlay first";
    std::vector<Shown> drawn = shown(screen, c.expected);
    if (!c.game) {
      // Then "다음 단계" and "처음 화면으로", side by side between the lines and
      // the hint, each label in its button, and the ring around the first.
      const std::vector<PlacedButton> buttons = ui->level_result_buttons();
      ASSERT_EQ(buttons.size(), 2u);
      ASSERT_EQ(drawn.size(), c.expected.size() + 2) << c.name;
      for (size_t i = 0; i < 2; ++i) {
        const Rect& r = buttons[i].rect;
        EXPECT_EQ(drawn[c.expected.size() + i].text, lang.get_text(i == 0 ? "dialog_next" : "dialog_menu"));
        EXPECT_EQ(drawn[c.expected.size() + i].at, (Point{r.centerx(), r.centery()}));
        EXPECT_GT(r.y, c.expected[c.expected.size() - 2].at.y + 40)
            << "below the score, its ring clear of it";
        EXPECT_LT(r.bottom(), c.expected.back().at.y - 10) << "above the hint";
      }
      EXPECT_EQ(buttons[0].button, ScreenButton::kNext);
      EXPECT_EQ(buttons[1].button, ScreenButton::kMenu);
      EXPECT_LE(buttons[0].rect.right() + 20, buttons[1].rect.x);
      EXPECT_EQ(buttons[0].rect.y, buttons[1].rect.y);
      EXPECT_EQ(screen.all<OutlineOp>().back(),
                (OutlineOp{focus_ring_rect(buttons[0].rect, 6), colors::ACCENT,
                           focus_ring_radius(focus_ring_rect(buttons[0].rect, 6), 18), 4}));
      drawn.resize(c.expected.size());
    } else {
      EXPECT_EQ(screen.ops().size(), c.expected.size() + 1) << c.name << ": no box";
    }
    EXPECT_THAT(drawn, ElementsAreArray(c.expected)) << c.name;
  }
}

// The question before a game stops: over a pale layer, a panel with the
// question's lines and that the next game starts at level 1, "계속하기"
// (ringed) and "그만하기" under them, all inside it.
TEST_F(UIRendererTest, StopQuestionPanelWithItsTwoButtons) {
  for (const auto& [w, h] : {std::pair{1440, 900}, std::pair{1100, 740}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    screen.clear();
    const auto ui = make(make_screen_config(w, h), 117);
    ui->draw_stop_question(0);
    ASSERT_FALSE(screen.ops().empty());
    EXPECT_EQ(screen.ops().front(), DrawOp(WhiteLayerOp{215}));
    const std::vector<RoundedRectOp> panels = screen.all<RoundedRectOp>();
    ASSERT_EQ(panels.size(), 3u);
    const Rect panel = panels[0].rect;
    const std::vector<PlacedButton> buttons = ui->stop_question_buttons();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].button, ScreenButton::kKeepPlaying);
    EXPECT_EQ(buttons[1].button, ScreenButton::kStopGame);
    std::string question;
    int text_bottom = 0;
    const std::vector<ImageOp> texts = screen.texts();
    ASSERT_GE(texts.size(), 3u) << "the question's lines, then the labels";
    const size_t lines = texts.size() - 2;
    for (size_t i = 0; i < lines; ++i) {
      question += (i ? " " : "") + texts[i].text;
      EXPECT_TRUE(inside(texts[i].rect(), panel)) << texts[i];
      text_bottom = texts[i].rect().bottom();
    }
    EXPECT_EQ(
        question,
        "게임을 그만할까요? 지금까지 푼 문제는 기록됩니다. 그만하면 다음에는 1단계부터 다시 시작합니다.");
    EXPECT_EQ(texts[lines].text, "계속하기");
    EXPECT_EQ(texts[lines + 1].text, "그만하기");
    for (const PlacedButton& b : buttons) {
      EXPECT_TRUE(inside(b.rect, panel));
      EXPECT_GE(b.rect.y, text_bottom + 20);
      EXPECT_GE(b.rect.height, 88);
    }
    EXPECT_LE(buttons[0].rect.right() + 20, buttons[1].rect.x);
    EXPECT_EQ(screen.all<OutlineOp>().back().rect, focus_ring_rect(buttons[0].rect, 6));
    EXPECT_EQ(screen.all<OutlineOp>().back().color, colors::ACCENT);
  }
}

// The guide's rows as drawn, without the title and the hint.
std::vector<ImageOp> guide_rows(const RecordingScreen& screen) {
  std::vector<ImageOp> texts = screen.texts();
  return texts.size() < 2 ? std::vector<ImageOp>{} : std::vector<ImageOp>(texts.begin() + 1, texts.end() - 1);
}

TEST_F(UIRendererTest, GuideTitleHintAndFullTextWithLargerHeadings) {
  const auto ui = make(make_screen_config(1440, 900));
  ui->draw_license();
  const std::vector<ImageOp> texts = screen.texts();
  ASSERT_EQ(texts.size(), GUIDE_LINES.size() + 2) << "title, every line, hint";
  EXPECT_EQ(read(texts.front(), Anchor::kCenter),
            (Shown{"게임 안내", colors::BLACK, 67, Anchor::kCenter, {720, 54}}));
  EXPECT_EQ(read(texts.back(), Anchor::kCenter),
            (Shown{"화면을 누르거나 Esc 키를 누르면 처음 화면으로 돌아갑니다.",
                   colors::DARK_GRAY,
                   34,
                   Anchor::kCenter,
                   {720, 874}}));

  // The drawn lines, each its font's line size below the one before (the two
  // headings medium, 49; the rest small, 34) and empty ones shown as a single
  // space, give back the guide text.
  std::string joined;
  std::vector<std::string> headings;
  int y = 110;
  for (size_t i = 1; i + 1 < texts.size(); ++i) {
    EXPECT_EQ(texts[i].x, 42);
    EXPECT_EQ(texts[i].y, y);
    EXPECT_EQ(texts[i].color, colors::BLACK);
    if (texts[i].height == 49)
      headings.push_back(texts[i].text);
    else
      EXPECT_EQ(texts[i].height, 34) << texts[i];
    y += texts[i].height;
    ASSERT_FALSE(texts[i].text.empty());
    joined += (texts[i].text == " " ? "" : texts[i].text) + "\n";
  }
  EXPECT_EQ(joined, lang.get_license_text());
  EXPECT_EQ(headings, (std::vector<std::string>{"이렇게 합니다", "이 게임이 돕는 것"}));
}

// With the shipped face's line size (1.17 em) every screen height shows all
// the lines without scrolling, none overlapping another, the title or the hint.
TEST_F(UIRendererTest, GuideFitsEveryScreenHeightWithoutScrolling) {
  for (int h = 740; h <= 900; ++h) {
    SCOPED_TRACE(h);
    screen.clear();
    const auto ui = make(make_screen_config(1440, h), 117);
    EXPECT_EQ(ui->max_license_scroll(), 0);
    ui->draw_license(0);
    const std::vector<ImageOp> texts = screen.texts();
    ASSERT_EQ(texts.size(), GUIDE_LINES.size() + 2);
    expect_apart_and_inside(texts, {0, 0, 1440, h});
  }
}

TEST_F(UIRendererTest, GuideWrapsALineWiderThanTheScreen) {
  // 600 pixels wide: a line's code points are 17 pixels, so long lines wrap.
  const ScreenConfig narrow{600, 900, 67, 49, 34};
  const auto ui = make(narrow);
  ui->draw_license(0);
  const std::vector<ImageOp> rows = guide_rows(screen);
  ASSERT_GT(rows.size(), GUIDE_LINES.size());
  for (const ImageOp& row : rows) EXPECT_LE(row.rect().right(), 600 - 42) << row;
  // The fourth guide line, a list item: its rows joined give it back, its
  // further rows stand in by the width of its "- ".
  const std::string item = lang.get_license_lines()[3];
  size_t at = 0;
  while (at < rows.size() && !item.starts_with(rows[at].text)) ++at;
  ASSERT_LT(at, rows.size());
  std::string joined = rows[at].text;
  for (size_t i = at + 1; i < rows.size() && rows[i].x > 42; ++i) {
    EXPECT_EQ(rows[i].x, 42 + 2 * 17);
    joined += " " + rows[i].text;
  }
  EXPECT_EQ(joined, item);
}

// A face whose lines stand far apart (1.45 em) on the smallest screen: the
// guide scrolls, never past the offset that puts its last line at the foot of
// its band, and never above the top. Until the last line shows, the line
// under the band says, with an arrow, that it goes on below.
TEST_F(UIRendererTest, GuideScrollsOnlyAsFarAsItsLastLine) {
  const auto ui = make(make_screen_config(1100, 740), 145);
  const int max = ui->max_license_scroll();
  ASSERT_GT(max, 0);
  for (int offset = 0; offset <= max; ++offset) {
    SCOPED_TRACE(offset);
    screen.clear();
    ui->draw_license(offset);
    const std::optional<ImageOp> more = screen.find_text("아래로 더 있습니다");
    const std::vector<PolylineOp> arrows = screen.all<PolylineOp>();
    EXPECT_EQ(more.has_value(), offset < max);
    EXPECT_EQ(arrows.size(), offset < max ? 1u : 0u);
    if (!more) continue;
    expect_apart_and_inside(screen.texts(), {0, 0, 1100, 740});
    const std::vector<ImageOp> texts = screen.texts();
    EXPECT_EQ(texts[texts.size() - 2].text, more->text) << "under the rows, above the hint";
    for (const Point& p : arrows.front().points) {
      EXPECT_GT(p.x, more->rect().right()) << "the arrow after the words";
      EXPECT_TRUE(more->rect().inflated(0, 8).contains({more->x, p.y}));
    }
  }
  const std::vector<std::string> lines = lang.get_license_lines();
  auto rows_at = [&](int offset) {
    screen.clear();
    ui->draw_license(offset);
    return guide_rows(screen);
  };
  const std::vector<ImageOp> last = rows_at(max);  // no line under them at the end
  ASSERT_FALSE(last.empty());
  EXPECT_EQ(last.back().text, lines.back());
  EXPECT_EQ(last.size() + static_cast<size_t>(max), lines.size()) << "the band stays full";
  expect_apart_and_inside(screen.texts(), {0, 0, 1100, 740});
  EXPECT_EQ(rows_at(max + 5), last);
  EXPECT_EQ(rows_at(1'000'000), last);
  EXPECT_EQ(rows_at(-3), rows_at(0));
  EXPECT_EQ(rows_at(0).front().text, lines.front());
}

// Without hooks the question is wrapped and centred in its area in the font it
// is given, and an option is a white button with its label in the font it is given.
TEST_F(UIRendererTest, QuestionAndOptionDrawnOnTheScreen) {
  const auto ui = make(make_screen_config(1440, 900));
  const RecordingFont font(20, 40, 40);
  ui->draw_question({188, 150, 1064, 132}, "첫 줄\n둘째 줄", font, 40, 800);
  EXPECT_THAT(shown(screen, {}),
              ElementsAre(Shown{"첫 줄", colors::BLACK, 40, Anchor::kCenter, {720, 192}},
                          Shown{"둘째 줄", colors::BLACK, 40, Anchor::kCenter, {720, 240}}));
  screen.clear();
  const Rect option{160, 328, 1120, 115};
  ui->draw_option(0, option, "300원", medium);
  EXPECT_EQ(screen.all<RoundedRectOp>(), (std::vector<RoundedRectOp>{{option, colors::WHITE, 18}}));
  EXPECT_EQ(screen.all<OutlineOp>(), (std::vector<OutlineOp>{{option, colors::PANEL_BORDER, 18, 3}}));
  EXPECT_THAT(shown(screen, {}), ElementsAre(Shown{"300원", colors::BLACK, 49, Anchor::kCenter, {720, 385}}));
  EXPECT_TRUE(screen.all<PolylineOp>().empty()) << "no mark before an answer";
}

// After an answer the right option shows a check and "정답", a wrong choice a
// cross and "고른 답", each with its border in the mark's colour: sign and word
// at the button's right end, clear of the label, which keeps the button's
// middle unless it would reach them.
TEST_F(UIRendererTest, MarkedOptionsShowSignWordAndColour) {
  const auto ui = make(make_screen_config(1440, 900));
  const Rect option{160, 606, 1120, 115};
  struct Case {
    const char* name;
    OptionMark mark;
    std::string label;
    Color color;
    std::string word;
    size_t strokes;  // a check is one polyline, a cross two
    bool label_centred;
  } cases[] = {
      {"right", OptionMark::kRight, "300원", colors::SUCCESS, "정답", 1, true},
      {"wrong choice", OptionMark::kWrongChoice, "두부", colors::ERROR, "고른 답", 2, true},
      {"a label that would reach the mark", OptionMark::kWrongChoice, std::string(40, 'w'), colors::ERROR,
       "고른 답", 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen.clear();
    ui->draw_option(2, option, c.label, medium, c.mark);
    EXPECT_EQ(screen.all<OutlineOp>(), (std::vector<OutlineOp>{{option, c.color, 18, 4}}));
    const auto label = screen.find_text(c.label);
    const auto word = screen.find_text(c.word);
    ASSERT_TRUE(label && word);
    EXPECT_EQ(label->color, colors::BLACK);
    EXPECT_EQ(label->centery(), option.centery());
    EXPECT_EQ(label->centerx() == option.centerx(), c.label_centred);
    EXPECT_EQ(word->color, c.color);
    EXPECT_EQ(word->rect().right(), option.right() - 24);
    EXPECT_EQ(word->centery(), option.centery());
    const std::vector<PolylineOp> strokes = screen.all<PolylineOp>();
    ASSERT_EQ(strokes.size(), c.strokes);
    for (const PolylineOp& stroke : strokes) {
      EXPECT_EQ(stroke.color, c.color);
      for (const Point& p : stroke.points) {
        EXPECT_LT(label->rect().right(), p.x) << "the sign stands right of the label";
        EXPECT_LT(p.x, word->x) << "and left of the word";
        EXPECT_TRUE(option.contains(p));
      }
    }
  }
}

// The players list marks who plays now: a check and "지금 하는 분" at the right
// end of their button, the name clear of both, in one column as in three.
TEST_F(UIRendererTest, PlayersListMarksWhoPlaysNow) {
  struct Case {
    const char* name;
    int players;
    int current;
  } cases[] = {{"two players, one column", 2, 1}, {"nine players, three columns", 9, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen.clear();
    const auto ui = make(make_screen_config(1100, 740), 117);
    std::vector<std::string> names;
    for (int i = 0; i < c.players; ++i) names.push_back("김영희" + std::to_string(i));
    const std::vector<ScreenButton> foot{ScreenButton::kAddPlayer, ScreenButton::kMenu};
    const PlayersView view{.title = "누가 하시나요?", .names = names, .foot = foot, .current = c.current};
    ui->draw_players(view, 0);
    const std::vector<PlacedButton> buttons = ui->player_buttons(view);
    const Rect marked = buttons[static_cast<size_t>(c.current)].rect;
    const std::optional<ImageOp> word = screen.find_text("지금 하는 분");
    const std::optional<ImageOp> name = screen.find_text(names[static_cast<size_t>(c.current)]);
    ASSERT_TRUE(word && name);
    EXPECT_TRUE(inside(word->rect(), marked));
    EXPECT_TRUE(inside(name->rect(), marked));
    EXPECT_LE(name->rect().right(), word->x) << "the name clear of the word";
    const std::vector<PolylineOp> strokes = screen.all<PolylineOp>();
    ASSERT_EQ(strokes.size(), 1u) << "one check, on the marked button";
    for (const Point& p : strokes.front().points) {
      EXPECT_TRUE(marked.contains(p));
      EXPECT_LT(name->rect().right(), p.x);
    }
    const std::vector<std::string> texts = screen.text_strings();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "지금 하는 분"), 1);
  }
}

// Records the calls it receives, one text per call.
class RecordingHooks final : public RendererHooks {
 public:
  explicit RecordingHooks(std::vector<std::string>& calls) : calls_(calls) {}
  void draw_question(const Rect& r, std::string_view text, int font_size, int weight) override {
    calls_.push_back("question " + where(r) + " " + std::string(text) + " " + std::to_string(font_size) +
                     " " + std::to_string(weight));
  }
  void draw_option(int index, const Rect& r, std::string_view text, int font_size, OptionMark mark,
                   const std::optional<PlacedText>& word) override {
    std::string call = "option " + std::to_string(index) + " " + where(r) + " " + std::string(text) + " " +
                       std::to_string(font_size) + " mark " + std::to_string(static_cast<int>(mark));
    if (word) call += " " + placed(*word);
    calls_.push_back(call);
  }
  void draw_menu(const MenuView& view) override { calls_.push_back("menu " + view.player_line); }
  void draw_top_bar(const std::vector<std::string>& left, const std::optional<std::string>& center,
                    const std::optional<std::vector<std::string>>& right) override {
    std::string call = "top_bar";
    for (const std::string& l : left) call += " L:" + l;
    call += center ? " C:" + *center : " C:none";
    if (!right) call += " R:none";
    for (const std::string& r : right.value_or(std::vector<std::string>{})) call += " R:" + r;
    calls_.push_back(call);
  }
  void draw_feedback(const Feedback& feedback, const std::vector<PlacedText>& texts,
                     const std::optional<PlacedText>& score) override {
    std::string call = "feedback " + feedback.message;
    for (const PlacedText& t : texts) call += " | " + placed(t);
    if (score) call += " | score " + placed(*score) + (score->align_right ? " right" : "");
    calls_.push_back(call);
  }
  void draw_read_again() override { calls_.push_back("read_again"); }
  void draw_stop_button(const PlacedText& button) override {
    calls_.push_back("stop_button " + placed(button));
  }
  void draw_stop_question(std::string_view) override { calls_.push_back("stop_question"); }
  void draw_level_complete(int level, const std::vector<std::string>& lines) override {
    calls_.push_back("level_complete " + std::to_string(level) + " " + std::to_string(lines.size()));
  }
  void draw_game_complete(const std::vector<std::string>& lines) override {
    calls_.push_back("game_complete " + (lines.empty() ? std::string() : lines.front()));
  }
  void draw_license(int scroll_offset) override {
    calls_.push_back("license " + std::to_string(scroll_offset));
  }
  void draw_progress(const ProgressView& view, bool move_offered) override {
    calls_.push_back("progress " + view.title + (move_offered ? " move" : ""));
  }
  void draw_button_screen(const ButtonScreen& screen) override {
    std::string call = "buttons " + screen.title;
    for (const std::string& line : screen.lines) call += " / " + line;
    if (screen.form) call += " form " + screen.form->name + "," + screen.form->code;
    for (const LabelledButton& b : screen.buttons) call += " [" + b.label + "]";
    calls_.push_back(call + " focus " + std::to_string(screen.focus) +
                     (screen.current >= 0 ? " current " + std::to_string(screen.current) : ""));
  }

 private:
  static std::string where(const Rect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
  }
  static std::string placed(const PlacedText& t) {
    return t.text + " at " + where(t.rect) + " size " + std::to_string(t.font_size) + " weight " +
           std::to_string(t.font_weight) + " line " + std::to_string(t.line_height) + " rgb " +
           std::to_string(t.color.r);
  }
  std::vector<std::string>& calls_;
};

TEST_F(UIRendererTest, HooksReceiveTheCallsAndNothingIsDrawn) {
  const auto ui = make(make_screen_config(1440, 900));
  std::vector<std::string> calls;
  ui->set_hooks(std::make_unique<RecordingHooks>(calls));
  ui->draw_menu();
  ui->draw_top_bar({"a", "b"}, "c", std::vector<std::string>{"d"});
  ui->draw_top_bar({}, std::nullopt, std::nullopt);
  // The message fills the bar left of the score "점수 1" (4 x 17 pixels) and 24
  // pixels of room, itself 24 left of the stop button at 1296; 49 + 34 pixels
  // of lines, centred in the bar's inner 88. The stop button's label goes
  // with each top bar.
  ui->draw_feedback({"맞았습니다.", colors::SUCCESS, "계속"}, {"점수 1"});
  ui->draw_read_again();
  ui->draw_level_complete(4, {"x", "y"});
  ui->draw_stop_question();
  ui->draw_game_complete({"total"});
  ui->draw_license(3);
  ui->draw_progress(ProgressView{.title = "지난 기록"});
  ui->draw_question({188, 150, 1064, 132}, "라면 값은?", medium, 45, 800);
  // The players' screens: a player's button is labelled with the name.
  ui->draw_menu({.players = true, .player_line = "김영희 님"});
  ui->draw_progress(ProgressView{.title = "김영희 님의 지난 기록"}, true);
  ui->draw_players({.title = "누가 하시나요?",
                    .names = {"김영희", "이순자"},
                    .foot = {ScreenButton::kAddPlayer, ScreenButton::kMenu},
                    .current = 0},
                   1);
  ui->draw_player_form(
      PlayerForm{.id = "p1", .name = "김영희", .code = "P017", .composing = "", .field = 0, .message = "m"});
  ui->draw_move_question({"옮길까요?", "겹쳐 남지 않습니다."}, 0);
  const std::string success = std::to_string(colors::SUCCESS.r);
  const std::string gray = std::to_string(colors::DARK_GRAY.r);
  const std::string black = std::to_string(colors::BLACK.r);
  const std::string stop = "stop_button 그만하기 at 1296,24,116,80 size 34 weight 800 line 34 rgb " + black;
  EXPECT_THAT(
      calls,
      ElementsAre(
          "menu ", stop, "top_bar L:a L:b C:c R:d", stop, "top_bar C:none R:none", stop,
          "feedback 맞았습니다. | 맞았습니다. at 40,22,1140,49 size 49 weight 800 "
          "line 49 rgb " +
              success + " | 계속 at 40,71,1140,34 size 34 weight 400 line 34 rgb " + gray +
              " | score 점수 1 at 1204,47,68,34 size 34 weight 800 line 34 rgb " + black + " right",
          "read_again", "level_complete 4 2", "stop_question", "game_complete total", "license 3",
          "progress 지난 기록", "question 188,150,1064,132 라면 값은? 45 800", "menu 김영희 님",
          "progress 김영희 님의 지난 기록 move",
          "buttons 누가 하시나요? [김영희] [이순자] [새 사람 추가] [처음 화면으로] focus 1 current 0",
          "buttons 이름 고치기 form 김영희,P017 [저장하기] [목록에서 빼기] [처음 화면으로] [단계: 1단계부터 "
          "차례로] focus -1",
          "buttons 옮길까요? / 겹쳐 남지 않습니다. [옮기기] [취소] focus 0"));
  EXPECT_THAT(screen.ops(), IsEmpty());

  // An option keeps its frame on the screen; only its label goes to the hooks.
  const Rect option{160, 606, 1120, 115};
  ui->draw_option(2, option, "300원", medium);
  EXPECT_EQ(calls.back(), "option 2 160,606,1120,115 300원 49 mark 0");
  EXPECT_EQ(screen.all<RoundedRectOp>(), (std::vector<RoundedRectOp>{{option, colors::WHITE, 18}}));
  EXPECT_EQ(screen.all<OutlineOp>(), (std::vector<OutlineOp>{{option, colors::PANEL_BORDER, 18, 3}}));
  for (const ImageOp& image : screen.texts()) EXPECT_EQ(image.text, "");
  screen.clear();

  // A marked option keeps its frame and sign on the screen; its word goes to the
  // hooks where the desktop would draw it (its 48 pixels end 24 before the
  // button's), with 10 pixels of room either side.
  ui->draw_option(3, option, "300원", medium, OptionMark::kRight);
  EXPECT_EQ(calls.back(),
            "option 3 160,606,1120,115 300원 49 mark 1 정답 at 1198,639,68,49 size 49 weight "
            "800 line 49 rgb " +
                success);
  EXPECT_EQ(screen.all<OutlineOp>(), (std::vector<OutlineOp>{{option, colors::SUCCESS, 18, 4}}));
  EXPECT_EQ(screen.all<PolylineOp>().size(), 1u);
  EXPECT_TRUE(screen.texts().empty());
  screen.clear();

  ui->set_hooks(nullptr);
  ui->draw_menu();
  EXPECT_EQ(screen.texts().size(), 5u) << "drawing resumes without hooks";
}

}  // namespace
}  // namespace boralmi
