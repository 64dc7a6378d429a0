#include "ui/ui.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "content/constants.h"
#include "content/language.h"
#include "content/screen_shape.h"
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
    return std::make_unique<UIRenderer>(screen, lang, config, [this, line_percent](int size) {
      loaded_sizes.push_back(size);
      return std::make_unique<RecordingFont>(size / 2, size * line_percent / 100, size);
    });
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

TEST_F(UIRendererTest, MenuOnBothScreenSizes) {
  struct Case {
    int w;
    int h;
    std::vector<Shown> expected;
  };
  const std::string subtitle(lang.get_subtitle());
  const Case cases[] = {
      {1440,
       900,
       {{"보랄미", colors::BLACK, 67, Anchor::kCenter, {720, 120}},
        {subtitle, colors::DARK_GRAY, 49, Anchor::kCenter, {720, 190}},
        {"화면을 눌러 시작하세요", colors::BLACK, 49, Anchor::kCenter, {720, 730}},
        {subtitle, colors::DARK_GRAY, 34, Anchor::kCenter, {720, 780}},
        {"I: 게임 안내", colors::DARK_GRAY, 34, Anchor::kCenter, {720, 815}},
        {"R: 지난 기록", colors::DARK_GRAY, 34, Anchor::kCenter, {720, 849}}}},
      {1100,
       740,
       {{"보랄미", colors::BLACK, 55, Anchor::kCenter, {550, 120}},
        {subtitle, colors::DARK_GRAY, 40, Anchor::kCenter, {550, 190}},
        {"화면을 눌러 시작하세요", colors::BLACK, 40, Anchor::kCenter, {550, 570}},
        {subtitle, colors::DARK_GRAY, 28, Anchor::kCenter, {550, 620}},
        {"I: 게임 안내", colors::DARK_GRAY, 28, Anchor::kCenter, {550, 655}},
        {"R: 지난 기록", colors::DARK_GRAY, 28, Anchor::kCenter, {550, 683}}}},
  };
  for (const Case& c : cases) {
    screen.clear();
    make(make_screen_config(c.w, c.h))->draw_menu();
    EXPECT_THAT(shown(screen, c.expected), ElementsAreArray(c.expected)) << c.w << "x" << c.h;
    EXPECT_EQ(screen.ops().size(), c.expected.size()) << "no box behind the menu";
  }
}

TEST_F(UIRendererTest, GeometryFollowsTheConfigNotTheWindow) {
  RecordingScreen small_window(800, 600);
  UIRenderer ui(small_window, lang, make_screen_config(1440, 900),
                [](int size) { return std::make_unique<RecordingFont>(size / 2, size, size); });
  ui.draw_menu();
  const auto hint = small_window.find_text("I: 게임 안내");
  ASSERT_TRUE(hint.has_value());
  EXPECT_EQ((Point{hint->centerx(), hint->centery()}), (Point{720, 815}));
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
      ->draw_top_bar({"단계 1", "문항 1 / 5"}, "알맞은 것을 골라 주세요.",
                     std::vector<std::string>{"점수 0"});
  const Rect box{20, 16, 1400, 96};
  ASSERT_GE(screen.ops().size(), 2u);
  EXPECT_EQ(screen.ops()[0], DrawOp(RoundedRectOp{box, colors::WHITE, 18}));
  EXPECT_EQ(screen.ops()[1], DrawOp(OutlineOp{box, colors::PANEL_BORDER, 18, 2}));
  // Lines of 34 pixels, one line size apart and centred in the box's 96 pixels.
  const std::vector<Shown> expected{
      {"단계 1", colors::BLACK, 34, Anchor::kTopLeft, {40, 30}},
      {"문항 1 / 5", colors::BLACK, 34, Anchor::kTopLeft, {40, 64}},
      {"점수 0", colors::BLACK, 34, Anchor::kTopRight, {1400, 47}},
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
  const std::vector<std::string> progress{"단계 20", "문항 5 / 5"};
  const Case cases[] = {
      {"play, 1440 x 900, Nanum Gothic's 1.17 em",
       1440,
       900,
       117,
       progress,
       "알맞은 것을 골라 주세요.",
       {"점수 5"}},
      {"play, 1100 x 740, Nanum Gothic's 1.17 em",
       1100,
       740,
       117,
       progress,
       "알맞은 것을 골라 주세요.",
       {"점수 5"}},
      {"play, 1440 x 900, Noto Sans CJK's 1.45 em",
       1440,
       900,
       145,
       progress,
       "알맞은 것을 골라 주세요.",
       {"점수 5"}},
      {"three left lines and two right ones", 1100, 740, 145, {"x", "y", "z"}, "", {"r1", "r2"}},
      {"a centre line too wide for the middle", 1100, 740, 117, progress, std::string(60, 'w'), {"점수 5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen.clear();
    make(make_screen_config(c.w, c.h), c.line_percent)->draw_top_bar(c.left, c.center, c.right);
    const std::vector<ImageOp> texts = screen.texts();
    ASSERT_EQ(texts.size(), c.left.size() + c.right.size() + (c.center.empty() ? 0 : 1));
    expect_apart_and_inside(texts, {20, 16, c.w - 40, 96});
    for (size_t i = 0; i < c.left.size(); ++i) EXPECT_EQ(texts[i].x, 40) << texts[i];
    for (size_t i = 0; i < c.right.size(); ++i) {
      EXPECT_EQ(texts[c.left.size() + i].rect().right(), c.w - 40) << texts[c.left.size() + i];
    }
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
      {"wrong, 1100 x 740", 1100, 740, 117, {wrong, colors::ERROR, hint}, 40},
      {"wrong, 1100 x 740, Noto Sans CJK", 1100, 740, 145, {wrong, colors::ERROR, hint}, 32},
      {"a message too long for one line wraps", 1100, 740, 100, {wrong + " " + wrong, colors::ERROR, ""}, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen.clear();
    make(make_screen_config(c.w, c.h), c.line_percent)->draw_feedback(c.feedback, {"점수 5"});
    const Rect box{20, 16, c.w - 40, 96};
    EXPECT_EQ(screen.all<OutlineOp>(), (std::vector<OutlineOp>{{box, colors::PANEL_BORDER, 18, 2}}));
    const std::vector<ImageOp> texts = screen.texts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "점수 5");
    EXPECT_EQ(texts[0].rect().right(), c.w - 40);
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
       {"이번 단계 점수 4 / 5"},
       215,
       {{"단계를 마쳤습니다.", colors::SUCCESS, 67, Anchor::kCenter, {720, 370}},
        {"이번 단계 점수 4 / 5", colors::BLACK, 49, Anchor::kCenter, {720, 370 + (67 + 49) / 2 + 49 / 2}},
        {"화면을 누르면 다음 단계로 갑니다.", colors::DARK_GRAY, 34, Anchor::kCenter, {720, 560}}}},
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
       {{"단계를 마쳤습니다.", colors::SUCCESS, 55, Anchor::kCenter, {550, 290}},
        {"화면을 누르면 다음 단계로 갑니다.", colors::DARK_GRAY, 28, Anchor::kCenter, {550, 480}}}},
      {"game complete, 1100 x 740",
       1100,
       740,
       true,
       {"전체 점수 87 / 100"},
       225,
       {{"모든 단계를 마쳤습니다.", colors::SUCCESS, 55, Anchor::kCenter, {550, 300}},
        {"전체 점수 87 / 100", colors::BLACK, 40, Anchor::kCenter, {550, 300 + (55 + 40) / 2 + 40 / 2}},
        {"화면을 누르면 처음 화면으로 돌아갑니다.", colors::DARK_GRAY, 28, Anchor::kCenter, {550, 485}}}},
  };
  for (const Case& c : cases) {
    screen.clear();
    const auto ui = make(make_screen_config(c.w, c.h));
    c.game ? ui->draw_game_complete(c.lines) : ui->draw_level_complete(c.lines);
    ASSERT_FALSE(screen.ops().empty()) << c.name;
    EXPECT_EQ(screen.ops().front(), DrawOp(WhiteLayerOp{c.alpha})) << c.name << ": overlay first";
    EXPECT_EQ(screen.ops().size(), c.expected.size() + 1) << c.name << ": no box";
    EXPECT_THAT(shown(screen, c.expected), ElementsAreArray(c.expected)) << c.name;
  }
}

// The guide's rows as drawn, without the title and the hint.
std::vector<ImageOp> guide_rows(const RecordingScreen& screen) {
  std::vector<ImageOp> texts = screen.texts();
  return texts.size() < 2 ? std::vector<ImageOp>{} : std::vector<ImageOp>(texts.begin() + 1, texts.end() - 1);
}

TEST_F(UIRendererTest, GuideTitleHintAndFullText) {
  const auto ui = make(make_screen_config(1440, 900));
  ui->draw_license();
  const std::vector<ImageOp> texts = screen.texts();
  ASSERT_EQ(texts.size(), 18u) << "title, 16 lines, hint";
  EXPECT_EQ(read(texts.front(), Anchor::kCenter),
            (Shown{"게임 안내", colors::BLACK, 67, Anchor::kCenter, {720, 54}}));
  EXPECT_EQ(read(texts.back(), Anchor::kCenter), (Shown{"ESC 또는 화면 터치로 처음 화면으로 돌아갑니다.",
                                                        colors::DARK_GRAY,
                                                        34,
                                                        Anchor::kCenter,
                                                        {720, 874}}));

  // The drawn lines, one small line size (34) apart and empty ones shown as a
  // single space, give back the guide text.
  std::string joined;
  for (size_t i = 1; i + 1 < texts.size(); ++i) {
    EXPECT_EQ(texts[i].x, 42);
    EXPECT_EQ(texts[i].y, 110 + 34 * static_cast<int>(i - 1));
    EXPECT_EQ(texts[i].color, colors::BLACK);
    EXPECT_EQ(texts[i].height, 34);
    ASSERT_FALSE(texts[i].text.empty());
    joined += (texts[i].text == " " ? "" : texts[i].text) + "\n";
  }
  EXPECT_EQ(joined, lang.get_license_text());
}

// With the shipped face's line size (1.17 em) every screen height shows all
// 16 lines without scrolling, none overlapping another, the title or the hint.
TEST_F(UIRendererTest, GuideFitsEveryScreenHeightWithoutScrolling) {
  for (int h = 740; h <= 900; ++h) {
    SCOPED_TRACE(h);
    screen.clear();
    const auto ui = make(make_screen_config(1440, h), 117);
    EXPECT_EQ(ui->max_license_scroll(), 0);
    ui->draw_license(0);
    const std::vector<ImageOp> texts = screen.texts();
    ASSERT_EQ(texts.size(), 18u);
    expect_apart_and_inside(texts, {0, 0, 1440, h});
  }
}

TEST_F(UIRendererTest, GuideWrapsALineWiderThanTheScreen) {
  // 600 pixels wide: a line's code points are 17 pixels, so long lines wrap.
  const ScreenConfig narrow{600, 900, 67, 49, 34};
  const auto ui = make(narrow);
  ui->draw_license(0);
  const std::vector<ImageOp> rows = guide_rows(screen);
  ASSERT_GT(rows.size(), 16u);
  for (const ImageOp& row : rows) EXPECT_LE(row.rect().right(), 600 - 42) << row;
  // The fourth guide line, a list item: its rows joined give it back, its
  // further rows stand in by the width of its "- ".
  const std::string_view item = lang.get_license_lines()[3];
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
// its band, and never above the top.
TEST_F(UIRendererTest, GuideScrollsOnlyAsFarAsItsLastLine) {
  const auto ui = make(make_screen_config(1100, 740), 145);
  const int max = ui->max_license_scroll();
  ASSERT_GT(max, 0);
  const std::vector<std::string_view> lines = lang.get_license_lines();
  auto rows_at = [&](int offset) {
    screen.clear();
    ui->draw_license(offset);
    return guide_rows(screen);
  };
  const std::vector<ImageOp> last = rows_at(max);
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
  void draw_menu() override { calls_.push_back("menu"); }
  void draw_top_bar(const std::vector<std::string>& left, const std::optional<std::string>& center,
                    const std::optional<std::vector<std::string>>& right) override {
    std::string call = "top_bar";
    for (const std::string& l : left) call += " L:" + l;
    call += center ? " C:" + *center : " C:none";
    if (!right) call += " R:none";
    for (const std::string& r : right.value_or(std::vector<std::string>{})) call += " R:" + r;
    calls_.push_back(call);
  }
  void draw_feedback(const Feedback& feedback, const std::vector<std::string>& right,
                     const std::vector<PlacedText>& texts) override {
    std::string call = "feedback " + feedback.message + " R:" + right.at(0);
    for (const PlacedText& t : texts) call += " | " + placed(t);
    calls_.push_back(call);
  }
  void draw_level_complete(const std::vector<std::string>& lines) override {
    calls_.push_back("level_complete " + std::to_string(lines.size()));
  }
  void draw_game_complete(const std::vector<std::string>& lines) override {
    calls_.push_back("game_complete " + (lines.empty() ? std::string() : lines.front()));
  }
  void draw_license(int scroll_offset) override {
    calls_.push_back("license " + std::to_string(scroll_offset));
  }
  void draw_progress(const ProgressView& view) override { calls_.push_back("progress " + view.title); }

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
  // pixels of room; 49 + 34 pixels of lines, centred in the bar's inner 88.
  ui->draw_feedback({"맞았습니다.", colors::SUCCESS, "계속"}, {"점수 1"});
  ui->draw_level_complete({"x", "y"});
  ui->draw_game_complete({"total"});
  ui->draw_license(3);
  ui->draw_progress(ProgressView{.title = "지난 기록"});
  ui->draw_question({188, 150, 1064, 132}, "라면 값은?", medium, 45, 800);
  const std::string success = std::to_string(colors::SUCCESS.r);
  const std::string gray = std::to_string(colors::DARK_GRAY.r);
  EXPECT_THAT(calls,
              ElementsAre("menu", "top_bar L:a L:b C:c R:d", "top_bar C:none R:none",
                          "feedback 맞았습니다. R:점수 1 | 맞았습니다. at 40,22,1268,49 size 49 weight 800 "
                          "line 49 rgb " +
                              success + " | 계속 at 40,71,1268,34 size 34 weight 400 line 34 rgb " + gray,
                          "level_complete 2", "game_complete total", "license 3", "progress 지난 기록",
                          "question 188,150,1064,132 라면 값은? 45 800"));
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
  EXPECT_EQ(screen.texts().size(), 6u) << "drawing resumes without hooks";
}

}  // namespace
}  // namespace boralmi
