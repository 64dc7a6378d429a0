// The top bar in the real faces on every screen of both builds: its lines,
// "다시 듣기", "그만하기", and after an answer the message, its hint and the
// score never overlap and never leave the bar, for the right answer's message
// and the longest wrong answer's, which names the widest answer the trials
// give; the message breaks between words only.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/constants.h"
#include "content/language.h"
#include "content/levels.h"
#include "platform/sdl/sdl_fonts.h"
#include "support/kept_fonts.h"
#include "support/recording_media.h"
#include "ui/ui.h"

namespace boralmi {
namespace {

// The desktop's face (the build's copy of Nanum Gothic) and the page's (the
// weight its texts are measured and shown in).
const std::string kDesktopFace = BORALMI_BINARY_DIR "/assets/fonts/NanumGothic.ttf";
const std::string kPageFace = "/usr/share/fonts/truetype/nanum/NanumGothicExtraBold.ttf";

// A real face whose drawn lines keep their text and colour.
class NamedFace final : public Font {
 public:
  explicit NamedFace(std::unique_ptr<Font> face) : face_(std::move(face)) {}
  std::unique_ptr<TextImage> render(std::string_view text, Color color) const override {
    const auto image = face_->render(text, color);
    return std::make_unique<RecordingTextImage>(std::string(text), color, image->width(), image->height());
  }
  int measure(std::string_view text) const override { return face_->measure(text); }
  int line_size() const override { return face_->line_size(); }
  int pixel_size() const override { return face_->pixel_size(); }

 private:
  std::unique_ptr<Font> face_;
};

// Opens the face at `path`, at each call anew.
std::function<std::unique_ptr<Font>(int)> face_opener(const std::string& path) {
  return [path](int size) -> std::unique_ptr<Font> {
    sdl::SdlFontSource source;
    auto face = source.open_file(path, size);
    if (!face) throw std::runtime_error("cannot open " + path);
    return std::make_unique<NamedFace>(std::move(face));
  };
}

FontLoader face_loader(const std::string& path) { return kept_fonts(face_opener(path)); }

// The widest right answer the trial builders give in `font` over many games
// of every level: the wrong answer's message names it whole.
std::string widest_answer(const Font& font) {
  std::string widest;
  int width = 0;
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    Mt19937Random random(seed);
    for (int level = 0; level < TOTAL_LEVELS; ++level) {
      const LevelConfig config = get_level_config(level);
      for (const TrialKind kind : config.kinds) {
        for (int i = 0; i < 10; ++i) {
          const Trial trial = build_trial(kind, random, config);
          if (trial.answer.size() + 8 < widest.size()) continue;  // far too short to be measured
          if (const int w = font.measure(trial.answer); w > width) {
            width = w;
            widest = trial.answer;
          }
        }
      }
    }
  }
  return widest;
}

bool apart(const Rect& a, const Rect& b) {
  return a.right() <= b.x || b.right() <= a.x || a.bottom() <= b.y || b.bottom() <= a.y;
}

bool inside(const Rect& inner, const Rect& outer) {
  return outer.x <= inner.x && inner.right() <= outer.right() && outer.y <= inner.y &&
         inner.bottom() <= outer.bottom();
}

// What the page gets of the top bar during the feedback: the placed texts.
class PlacedBar final : public RendererHooks {
 public:
  explicit PlacedBar(std::vector<PlacedText>& placed) : placed_(placed) {}
  void draw_feedback(const Feedback&, const std::vector<PlacedText>& texts,
                     const std::optional<PlacedText>& score) override {
    placed_.insert(placed_.end(), texts.begin(), texts.end());
    if (score) placed_.push_back(*score);
  }
  void draw_stop_button(const PlacedText& button) override { placed_.push_back(button); }
  void draw_question(const Rect&, std::string_view, int, int) override {}
  void draw_option(int, const Rect&, std::string_view, int, OptionMark,
                   const std::optional<PlacedText>&) override {}
  void draw_menu(const MenuView&) override {}
  void draw_top_bar(const std::vector<std::string>&, const std::optional<std::string>&,
                    const std::optional<std::vector<std::string>>&) override {}
  void draw_read_again() override {}
  void draw_level_complete(int, const std::vector<std::string>&) override {}
  void draw_stop_question(std::string_view) override {}
  void draw_game_complete(const std::vector<std::string>&) override {}
  void draw_license(int) override {}
  void draw_progress(const ProgressView&, bool) override {}
  void draw_button_screen(const ButtonScreen&) override {}

 private:
  std::vector<PlacedText>& placed_;
};

struct Screen {
  const char* name;
  int width, height;
  bool page;  // the page's face, and the texts handed to the page
};

const Screen kScreens[] = {
    {"desktop, smallest", 1100, 740, false},
    {"desktop, 1280 x 720", 1220, 740, false},
    {"desktop, largest", 1440, 900, false},
    {"page, phone upright", 720, 1558, true},
    {"page, phone on its side", 1440, 665, true},
    {"page, tablet upright", 720, 960, true},
    {"page, tablet on its side and a window", 1440, 900, true},
};

class TopBarInRealFaces : public ::testing::Test {
 protected:
  // The wrong answer's message naming the widest answer.
  static void SetUpTestSuite() {
    const auto font = face_opener(kPageFace)(49);
    wrong_ = LanguageManager().get_text("wrong") + " " +
             LanguageManager().format_text("right_answer", widest_answer(*font));
  }
  static std::string wrong_;
  LanguageManager lang;
};
std::string TopBarInRealFaces::wrong_;

const std::vector<std::string> kScore{"이번 단계", "맞힌 문제 5"};

// The message, its hint and the score, placed for the page or drawn on the
// desktop: inside the bar, clear of each other and of the stop button, each
// message line as wide as the bar leaves it, broken where the text has a space.
TEST_F(TopBarInRealFaces, FeedbackStaysInTheBarClearOfTheScoreAndTheStopButton) {
  const std::string hint = lang.get_text("press_continue");
  const Feedback messages[] = {{lang.get_text("correct"), colors::SUCCESS, ""},
                               {wrong_, colors::ERROR, hint}};
  for (const Screen& s : kScreens) {
    for (const Feedback& feedback : messages) {
      SCOPED_TRACE(std::string(s.name) + ": " + feedback.message);
      RecordingScreen screen(s.width, s.height);
      UIRenderer ui(screen, lang, make_screen_config(s.width, s.height),
                    face_loader(s.page ? kPageFace : kDesktopFace));
      const Rect bar{20, 16, s.width - 40, top_bar_height(s.width, s.height)};
      const Rect stop = ui.stop_button();
      std::vector<Rect> boxes;
      std::string message;
      if (s.page) {
        std::vector<PlacedText> placed;
        ui.set_hooks(std::make_unique<PlacedBar>(placed));
        ui.draw_feedback(feedback, kScore);
        ASSERT_GE(placed.size(), 2u);
        EXPECT_EQ(placed.front().rect, stop) << "the stop button's label first";
        for (size_t i = 1; i < placed.size(); ++i) {
          const PlacedText& t = placed[i];
          boxes.push_back(t.rect);
          if (t.color == feedback.color) message = t.text;
          // Every line fits its box in the page's face at the size given.
          const auto font = face_opener(kPageFace)(t.font_size);
          for (size_t at = 0, end; at <= t.text.size(); at = end + 1) {
            end = std::min(t.text.find('\n', at), t.text.size());
            EXPECT_LE(font->measure(t.text.substr(at, end - at)), t.rect.width) << t.text;
          }
          EXPECT_GE(t.font_size, 28) << t.text << ": large on every page";
        }
      } else {
        ui.draw_feedback(feedback, kScore);
        for (const ImageOp& text : screen.texts()) {
          if (text.text == "그만하기") continue;
          boxes.push_back(text.rect());
          if (text.color == feedback.color) message += (message.empty() ? "" : "\n") + text.text;
        }
      }
      std::string joined = message;
      std::replace(joined.begin(), joined.end(), '\n', ' ');
      EXPECT_EQ(joined, feedback.message) << "lines break at the message's spaces";
      for (size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_TRUE(inside(boxes[i], bar)) << testing::PrintToString(boxes[i]);
        EXPECT_TRUE(apart(boxes[i], stop)) << testing::PrintToString(boxes[i]);
        for (size_t j = i + 1; j < boxes.size(); ++j)
          EXPECT_TRUE(apart(boxes[i], boxes[j])) << testing::PrintToString(boxes[i]);
      }
    }
  }
}

}  // namespace
}  // namespace boralmi
