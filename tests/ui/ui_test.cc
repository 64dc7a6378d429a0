#include "ui/ui.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "content/constants.h"
#include "content/language.h"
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
  // Fonts whose line size and image height equal their pixel size, and whose
  // code points are half that wide.
  std::unique_ptr<UIRenderer> make(const ScreenConfig& config) {
    return std::make_unique<UIRenderer>(screen, lang, config, [this](int size) {
      loaded_sizes.push_back(size);
      return std::make_unique<RecordingFont>(size / 2, size, size);
    });
  }

  RecordingScreen screen;
  LanguageManager lang;
  std::vector<int> loaded_sizes;
};

TEST_F(UIRendererTest, LoadsLargeMediumSmallInOrder) {
  const auto ui = make(make_screen_config(1440, 900));
  EXPECT_THAT(loaded_sizes, ElementsAre(67, 49, 34));
  EXPECT_EQ(ui->font_medium->pixel_size(), 49);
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

TEST_F(UIRendererTest, TopBar) {
  struct Case {
    const char* name;
    int w;
    int h;
    std::vector<std::string> left;
    std::optional<std::string> center;
    std::optional<std::vector<std::string>> right;
    std::vector<Shown> expected;
  };
  const Case cases[] = {
      {"play on 1440 x 900",
       1440,
       900,
       {"단계 1", "문항 1 / 5"},
       "알맞은 것을 골라 주세요.",
       std::vector<std::string>{"점수 0"},
       {{"단계 1", colors::BLACK, 34, Anchor::kTopLeft, {40, 30}},
        {"문항 1 / 5", colors::BLACK, 34, Anchor::kTopLeft, {40, 60}},
        {"알맞은 것을 골라 주세요.", colors::HEADER, 49, Anchor::kCenter, {720, 54}},
        {"점수 0", colors::BLACK, 34, Anchor::kTopRight, {1400, 30}}}},
      {"play on 1100 x 740, two right lines",
       1100,
       740,
       {"a"},
       "centre",
       std::vector<std::string>{"r1", "r2"},
       {{"a", colors::BLACK, 28, Anchor::kTopLeft, {40, 30}},
        {"centre", colors::HEADER, 40, Anchor::kCenter, {550, 54}},
        {"r1", colors::BLACK, 28, Anchor::kTopRight, {1060, 30}},
        {"r2", colors::BLACK, 28, Anchor::kTopRight, {1060, 60}}}},
      {"empty centre, no right lines, third left line inside the box",
       1440,
       900,
       {"x", "y", "z"},
       "",
       std::nullopt,
       {{"x", colors::BLACK, 34, Anchor::kTopLeft, {40, 30}},
        {"y", colors::BLACK, 34, Anchor::kTopLeft, {40, 60}},
        {"z", colors::BLACK, 34, Anchor::kTopLeft, {40, 90}}}},
      {"absent centre, empty right list", 1440, 900, {}, std::nullopt, std::vector<std::string>{}, {}},
  };
  for (const Case& c : cases) {
    screen.clear();
    make(make_screen_config(c.w, c.h))->draw_top_bar(c.left, c.center, c.right);
    const Rect box{20, 16, c.w - 40, 96};
    ASSERT_GE(screen.ops().size(), 2u) << c.name;
    EXPECT_EQ(screen.ops()[0], DrawOp(RoundedRectOp{box, colors::WHITE, 18})) << c.name;
    EXPECT_EQ(screen.ops()[1], DrawOp(OutlineOp{box, colors::PANEL_BORDER, 18, 2})) << c.name;
    EXPECT_THAT(shown(screen, c.expected), ElementsAreArray(c.expected)) << c.name;
  }
}

TEST_F(UIRendererTest, FeedbackToastBoxFollowsTheText) {
  struct Case {
    int w;
    int h;
    std::string text;
    Color color;
    Rect text_rect;
  };
  // Medium fonts: 49 pixels (24 per code point) on 1440 x 900, 40 (20) on 1100 x 740.
  const Case cases[] = {
      {1440, 900, "맞았습니다.", colors::SUCCESS, {648, 824, 144, 49}},
      {1100, 740, "값을 다시 견주어 보세요.", colors::ERROR, {410, 668, 280, 40}},
      {1100, 740, std::string(80, 'w'), colors::ERROR, {-250, 668, 1600, 40}},
  };
  for (const Case& c : cases) {
    screen.clear();
    make(make_screen_config(c.w, c.h))->draw_feedback(c.text, c.color);
    const Rect box = {c.text_rect.x - 18, c.text_rect.y - 10, c.text_rect.width + 36,
                      c.text_rect.height + 20};
    EXPECT_THAT(screen.ops(),
                ElementsAre(RoundedRectOp{box, colors::WHITE, 14}, OutlineOp{box, c.color, 14, 3},
                            ImageOp{c.text, c.color, c.text_rect.x, c.text_rect.y, c.text_rect.width,
                                    c.text_rect.height}))
        << c.text;
  }
}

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
        {"이번 단계 점수 4 / 5", colors::BLACK, 49, Anchor::kCenter, {720, 430}},
        {"화면을 누르면 다음 단계로 갑니다.", colors::DARK_GRAY, 34, Anchor::kCenter, {720, 560}}}},
      {"game complete, 1440 x 900, two lines",
       1440,
       900,
       true,
       {"a", "b"},
       225,
       {{"모든 단계를 마쳤습니다.", colors::SUCCESS, 67, Anchor::kCenter, {720, 380}},
        {"a", colors::BLACK, 49, Anchor::kCenter, {720, 440}},
        {"b", colors::BLACK, 49, Anchor::kCenter, {720, 482}},
        {"화면을 누르면 처음 화면으로 돌아갑니다.", colors::DARK_GRAY, 34, Anchor::kCenter, {720, 565}}}},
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
        {"전체 점수 87 / 100", colors::BLACK, 40, Anchor::kCenter, {550, 360}},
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

// The guide lines as drawn (top-left corners), without the title and the hint.
struct GuideLine {
  std::string text;
  Point at;
};

std::vector<GuideLine> guide_lines(const RecordingScreen& screen) {
  std::vector<ImageOp> texts = screen.texts();
  std::vector<GuideLine> out;
  for (size_t i = 1; i + 1 < texts.size(); ++i) out.push_back({texts[i].text, {texts[i].x, texts[i].y}});
  return out;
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

  // The drawn lines, empty ones shown as a single space, give back the guide text.
  std::string joined;
  for (size_t i = 1; i + 1 < texts.size(); ++i) {
    EXPECT_EQ(texts[i].x, 42);
    EXPECT_EQ(texts[i].y, 110 + 24 * static_cast<int>(i - 1));
    EXPECT_EQ(texts[i].color, colors::BLACK);
    EXPECT_EQ(texts[i].height, 34);
    ASSERT_FALSE(texts[i].text.empty());
    joined += (texts[i].text == " " ? "" : texts[i].text) + "\n";
  }
  EXPECT_EQ(joined, lang.get_license_text());
}

TEST_F(UIRendererTest, GuideShowsLinesInsideTheVisibleBand) {
  struct Case {
    const char* name;
    ScreenConfig config;
    int offset;
    int count;
    int first_y;
  };
  const Case cases[] = {
      {"1100 x 740, offset 0", make_screen_config(1100, 740), 0, 16, 110},
      {"offset 2 hides the first line at 62, shows the second at 86", make_screen_config(1440, 900), 2, 15,
       86},
      {"last line exactly at H - 60 is drawn", {1100, 530, 55, 40, 28}, 0, 16, 110},
      {"one pixel lower hides it", {1100, 529, 55, 40, 28}, 0, 15, 110},
      {"a large offset leaves only the title and the hint", make_screen_config(1440, 900), 40, 0, 0},
  };
  for (const Case& c : cases) {
    screen.clear();
    make(c.config)->draw_license(c.offset);
    const std::vector<GuideLine> lines = guide_lines(screen);
    ASSERT_EQ(static_cast<int>(lines.size()), c.count) << c.name;
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].at, (Point{42, c.first_y + 24 * static_cast<int>(i)})) << c.name;
    }
  }
  // At offset 2 the second guide line, an empty one, comes first, as a space.
  screen.clear();
  make(make_screen_config(1440, 900))->draw_license(2);
  ASSERT_FALSE(guide_lines(screen).empty());
  EXPECT_EQ(guide_lines(screen).front().text, " ");
}

// Without hooks the question is wrapped and centred in its area in the font it
// is given, and an option is a white button with its label in the medium font.
TEST_F(UIRendererTest, QuestionAndOptionDrawnOnTheScreen) {
  const auto ui = make(make_screen_config(1440, 900));
  const RecordingFont font(20, 40, 40);
  ui->draw_question({188, 150, 1064, 132}, "첫 줄\n둘째 줄", font, 40, 800);
  EXPECT_THAT(shown(screen, {}),
              ElementsAre(Shown{"첫 줄", colors::BLACK, 40, Anchor::kCenter, {720, 192}},
                          Shown{"둘째 줄", colors::BLACK, 40, Anchor::kCenter, {720, 240}}));
  screen.clear();
  const Rect option{160, 328, 1120, 115};
  ui->draw_option(0, option, "300원");
  EXPECT_EQ(screen.all<RoundedRectOp>(), (std::vector<RoundedRectOp>{{option, colors::WHITE, 18}}));
  EXPECT_EQ(screen.all<OutlineOp>(), (std::vector<OutlineOp>{{option, colors::PANEL_BORDER, 18, 3}}));
  EXPECT_THAT(shown(screen, {}), ElementsAre(Shown{"300원", colors::BLACK, 49, Anchor::kCenter, {720, 385}}));
}

// Records the calls it receives, one text per call.
class RecordingHooks final : public RendererHooks {
 public:
  explicit RecordingHooks(std::vector<std::string>& calls) : calls_(calls) {}
  void draw_question(const Rect& r, std::string_view text, int font_size, int weight) override {
    calls_.push_back("question " + where(r) + " " + std::string(text) + " " + std::to_string(font_size) +
                     " " + std::to_string(weight));
  }
  void draw_option(int index, const Rect& r, std::string_view text, int font_size) override {
    calls_.push_back("option " + std::to_string(index) + " " + where(r) + " " + std::string(text) + " " +
                     std::to_string(font_size));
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
  void draw_feedback(std::string_view text, Color color) override {
    calls_.push_back("feedback " + std::string(text) + " " + std::to_string(color.r));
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
  std::vector<std::string>& calls_;
};

TEST_F(UIRendererTest, HooksReceiveTheCallsAndNothingIsDrawn) {
  const auto ui = make(make_screen_config(1440, 900));
  std::vector<std::string> calls;
  ui->set_hooks(std::make_unique<RecordingHooks>(calls));
  ui->draw_menu();
  ui->draw_top_bar({"a", "b"}, "c", std::vector<std::string>{"d"});
  ui->draw_top_bar({}, std::nullopt, std::nullopt);
  ui->draw_feedback("맞았습니다.", colors::SUCCESS);
  ui->draw_level_complete({"x", "y"});
  ui->draw_game_complete({"total"});
  ui->draw_license(3);
  ui->draw_progress(ProgressView{.title = "지난 기록"});
  ui->draw_question({188, 150, 1064, 132}, "라면 값은?", *ui->font_medium, 45, 800);
  EXPECT_THAT(calls, ElementsAre("menu", "top_bar L:a L:b C:c R:d", "top_bar C:none R:none",
                                 "feedback 맞았습니다. " + std::to_string(colors::SUCCESS.r),
                                 "level_complete 2", "game_complete total", "license 3", "progress 지난 기록",
                                 "question 188,150,1064,132 라면 값은? 45 800"));
  EXPECT_THAT(screen.ops(), IsEmpty());

  // An option keeps its frame on the screen; only its label goes to the hooks.
  const Rect option{160, 606, 1120, 115};
  ui->draw_option(2, option, "300원");
  EXPECT_EQ(calls.back(), "option 2 160,606,1120,115 300원 49");
  EXPECT_EQ(screen.all<RoundedRectOp>(), (std::vector<RoundedRectOp>{{option, colors::WHITE, 18}}));
  EXPECT_EQ(screen.all<OutlineOp>(), (std::vector<OutlineOp>{{option, colors::PANEL_BORDER, 18, 3}}));
  for (const ImageOp& image : screen.texts()) EXPECT_EQ(image.text, "");
  screen.clear();

  ui->set_hooks(nullptr);
  ui->draw_menu();
  EXPECT_EQ(screen.texts().size(), 6u) << "drawing resumes without hooks";
}

}  // namespace
}  // namespace boralmi
