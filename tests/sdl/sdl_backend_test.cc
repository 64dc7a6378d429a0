// The desktop backend with real SDL (dummy video driver), real fonts and the
// real controller: pixels of a 1440 x 900 frame and the font chain.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "content/language.h"
#include "content/levels.h"
#include "core/game_fixture.h"
#include "core/question_layout.h"
#include "platform/platform_utils.h"
#include "platform/sdl/sdl_media.h"
#include "shared/senior_helpers.h"
#include "support/kept_fonts.h"
#include "support/progress_history.h"
#include "support/recording_media.h"
#include "ui/progress_view.h"

namespace boralmi {
namespace {

namespace fs = std::filesystem;

class SdlFrame : public SdlGameTest {
 protected:
  sdl::SdlScreen& screen() { return *media_.screen(); }
  Color at(int x, int y) { return screen().pixel(x, y); }
};

TEST_F(SdlFrame, MenuIsDrawnOnTheBackground) {
  frame();
  EXPECT_EQ(at(5, 5), colors::BACKGROUND);
  EXPECT_EQ(at(1435, 895), colors::BACKGROUND);
  // The title "보랄미" darkens pixels around (720, 120).
  int dark = 0;
  for (int y = 90; y < 150; ++y) {
    for (int x = 600; x < 840; ++x) dark += at(x, y).r < 150 ? 1 : 0;
  }
  EXPECT_GT(dark, 200);
}

TEST_F(SdlFrame, QuestionScreenColoursAtKnownPixels) {
  start_game();
  // The first question, each good with its price on a line, takes three lines:
  // the board reaches down to y 357 and the options stand at 383, 508, ... 101 high.
  struct Case {
    const char* what;
    int x, y;
    Color color;
  } cases[] = {
      {"background left of the board", 100, 500, colors::BACKGROUND},
      {"board inside", 200, 290, colors::WHITE},
      {"board border", 200, 356, colors::PANEL_BORDER},
      {"top bar inside", 600, 100, colors::WHITE},
      {"first option border", 161, 430, colors::PANEL_BORDER},
      {"focus ring around the first option", 156, 430, colors::ACCENT},
      {"second option border", 161, 560, colors::PANEL_BORDER},
      {"no ring around the second option", 156, 560, colors::BACKGROUND},
      {"option inside", 200, 560, colors::WHITE},
      {"gap between options", 720, 495, colors::BACKGROUND},
  };
  for (const Case& c : cases) EXPECT_EQ(at(c.x, c.y), c.color) << c.what;
  push_key(SDLK_DOWN);
  frame();
  EXPECT_EQ(at(156, 430), colors::BACKGROUND);
  EXPECT_EQ(at(156, 560), colors::ACCENT);
}

TEST_F(SdlFrame, ResultScreenLaysTranslucentWhiteOverTheBackground) {
  start_game();
  for (int i = 0; i < TRIALS_PER_LEVEL; ++i) answer_and_wait();
  ASSERT_EQ(game_->current_state(), GameState::kLevelComplete);
  // 250 + (255 - 250) * 215 / 255, and likewise for each channel.
  const Color c = at(5, 5);
  EXPECT_NEAR(c.r, 254, 1);
  EXPECT_NEAR(c.g, 254, 1);
  EXPECT_NEAR(c.b, 253, 1);
}

// With every face of the font chain (the shipped Nanum Gothic and the
// system's Noto Sans CJK, whose lines stand 1.45 em apart) and on the largest
// and the smallest screen, the longest questions are drawn whole above the
// first answer, never smaller than the answers.
TEST_F(SdlFrame, LongQuestionsStayAboveTheFirstOptionWithEveryFace) {
  const std::string prompts[] = {
      "휴지 3개에 7,500원\n휴지 5개에 10,000원\n어느 쪽이 한 개 값이 더 쌀까요?",
      "두부를 4개 사려고 합니다.\n낱개로 4개 사기 (1,600원씩)\n4개 묶음 사기 (6,100원)\n어느 쪽이 더 쌀까요?",
  };
  const std::vector<std::string> options{"낱개로 4개 사기 (1,600원씩)", "4개 묶음 사기 (6,100원)",
                                         "두 쪽 값이 같다", "알 수 없다"};
  for (const bool noto : {false, true}) {
    for (const int height : {900, 740}) {
      open_game(height == 900 ? 1440 : 1100, height);
      const ScreenConfig config = peer().config();
      sdl::SdlFontSource source;
      std::map<int, std::unique_ptr<Font>> fonts;
      const SizedFont font = [&](int size) -> const Font& {
        auto& slot = fonts[size];
        if (!slot) slot = noto ? source.open_family("Noto Sans CJK KR", size) : nullptr;
        return slot ? *slot : peer().sized_font(size);
      };
      ASSERT_GE(font(40).line_size(), noto ? 56 : 46) << "the face asked for";
      for (const std::string& prompt : prompts) {
        SCOPED_TRACE(testing::Message() << (noto ? "Noto Sans CJK KR" : "Nanum Gothic") << ", "
                                        << config.width << " x " << height << ": " << prompt);
        const QuestionLayout layout =
            lay_out_question(config.width, config.height, 1, prompt, options, config.font_size_medium, font);
        EXPECT_GE(layout.prompt_size, layout.option_size);
        screen().fill(colors::BACKGROUND);
        draw_wrapped_text(screen(), prompt, font(layout.prompt_size), colors::BLACK, layout.prompt);
        const Rect first = layout.options[0];
        int touched = 0;
        for (int y = first.y; y < config.height; ++y) {
          for (int x = 0; x < config.width; ++x) touched += at(x, y) == colors::BACKGROUND ? 0 : 1;
        }
        EXPECT_EQ(touched, 0) << "nothing of the question at or below the first option";
        // The last line was drawn: dark pixels in the board's lowest line slot.
        int dark = 0;
        const int slot = font(layout.prompt_size).line_size() + 8;
        for (int y = layout.prompt.bottom() - slot; y < first.y; ++y) {
          for (int x = first.x; x < first.right(); ++x) dark += at(x, y).r < 150 ? 1 : 0;
        }
        EXPECT_GT(dark, 50);
      }
    }
  }
}

// The progress screen of a long history, in the shipped face on the smallest and
// the largest screen: every text on the screen, none over another, none small.
TEST_F(SdlFrame, ProgressScreenFitsWithTheShippedFace) {
  const std::chrono::year_month_day today{std::chrono::year(2026), std::chrono::month(12),
                                          std::chrono::day(16)};
  LanguageManager lang;
  const ProgressView view =
      make_progress_view(build_progress(generated_history(30, today, 12), today, TRIAL_KIND_NAMES), lang);
  FontChain chain{media_.fonts(), media_.resource_base_dir(), "Noto Sans CJK KR"};
  for (const auto& [w, h] : {std::pair{1100, 740}, std::pair{1440, 900}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    RecordingScreen recorded(w, h);
    UIRenderer ui(recorded, lang, make_screen_config(w, h),
                  kept_fonts([&](int size) { return load_ui_font(chain, size); }));
    ui.draw_progress(view);
    ASSERT_GT(recorded.texts().size(), 60u);  // bars, table and calendar
    for (const ImageOp& text : recorded.texts()) {
      EXPECT_TRUE(text.x >= 0 && text.y >= 0 && text.x + text.width <= w && text.y + text.height <= h)
          << text;
      EXPECT_GE(text.height, 28) << text;  // a line of 24 px type or more
    }
    const auto overlap = recorded.first_overlap();
    EXPECT_FALSE(overlap.has_value()) << overlap->first << " and " << overlap->second;
  }
}

class FontChainOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fresh_temp_dir("fontchain");
    fs::create_directories(base_ / "assets" / "fonts");
  }
  void TearDown() override { fs::remove_all(base_); }
  // The chain's one line about the default face, when it comes to that, is kept in `told_`.
  std::unique_ptr<Font> load(int size, const std::string& family = "notosanscjkkr") {
    FontChain chain{source_, base_.string(), family,
                    [this](const std::string& line) { told_.push_back(line); }};
    return load_ui_font(chain, size);
  }
  static const fs::path kNanum;
  fs::path base_;
  sdl::SdlFontSource source_;
  std::vector<std::string> told_;
};
const fs::path FontChainOnDisk::kNanum = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf";

// The shipped face as the build lays it (a copy) and as the Debian package does
// (a link to the system's face).
TEST_F(FontChainOnDisk, ShippedFileIsOpened) {
  const fs::path shipped = base_ / "assets" / "fonts" / "NanumGothic.ttf";
  for (bool link : {false, true}) {
    SCOPED_TRACE(link ? "link" : "copy");
    fs::remove(shipped);
    if (link)
      fs::create_symlink(kNanum, shipped);
    else
      fs::copy_file(kNanum, shipped);
    EXPECT_EQ(load(29)->line_size(), 34);  // Nanum Gothic: 1.17 em
  }
}

TEST_F(FontChainOnDisk, DamagedFileOrFolderFallsBackToNotoSansCjkKr) {
  for (bool folder : {false, true}) {
    SCOPED_TRACE(folder ? "folder" : "damaged file");
    const fs::path candidate = base_ / "assets" / "fonts" / "malgun.ttf";
    fs::remove_all(candidate);
    if (folder)
      fs::create_directory(candidate);
    else
      std::ofstream(candidate) << "not a font at all";
    fs::copy_file(kNanum, base_ / "malgun.ttf", fs::copy_options::overwrite_existing);
    EXPECT_EQ(load(29)->line_size(), 42);  // Noto Sans CJK: 1.45 em; the later file is not tried
  }
}

// Without a font file, a family this system lacks ends the chain at fontconfig's
// best face for Korean, and the chain says so once.
TEST_F(FontChainOnDisk, MissingFamilyGivesDefaultFaceWithKoreanGlyphsAndOneLine) {
  for (const char* family : {"malgungothic", "applegothic"}) {
    SCOPED_TRACE(family);
    told_.clear();
    EXPECT_EQ(source_.open_family(family, 30), nullptr);
    auto font = load(30, family);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(dynamic_cast<sdl::SdlFont&>(*font).has_glyphs("보랄미 가나다"));
    EXPECT_EQ(told_, std::vector<std::string>{"boralmi: no font file in " + base_.string() +
                                              " and no system family " + family +
                                              " could be opened; the system's default face is used"});
  }
  told_.clear();
  load(30);  // Noto Sans CJK KR is there: nothing to say
  EXPECT_TRUE(told_.empty());
}

TEST_F(FontChainOnDisk, ShippedFaceHasEveryGlyphTheGameShows) {
  fs::copy_file(kNanum, base_ / "assets" / "fonts" / "NanumGothic.ttf");
  auto font = load(34);
  const auto& face = dynamic_cast<sdl::SdlFont&>(*font);
  std::vector<std::string> texts = {std::string(GAME_TITLE),
                                    std::string(GAME_SUBTITLE),
                                    "20단계 중 3단계",
                                    "100문제 가운데 87문제를 맞혔습니다.",
                                    "두 쪽 값이 같다",
                                    "알 수 없다",
                                    "낱개로 4개 사기 (1,600원씩)"};
  for (const auto& t : TRANSLATIONS) texts.emplace_back(t.text);
  for (const GuideLine& line : GUIDE_LINES) texts.emplace_back(line.text);
  for (const Good& g : GOODS) {
    texts.push_back(unit_phrase(g));
    texts.push_back(bought_phrase(g));
  }
  for (const auto& t : texts) EXPECT_TRUE(face.has_glyphs(t)) << t;
}

}  // namespace
}  // namespace boralmi

namespace boralmi {
namespace {

// The window may be resized: the picture is scaled with the aspect kept, and
// presses come back in logical pixels.
TEST_F(SdlFrame, PressesInAScaledWindowMapToLogicalPixels) {
  SDL_SetWindowSize(media_.window(), 1000, 900);  // scale 0.694, letterboxed above and below
  frame();
  const double scale = 1000.0 / 1440.0;
  const double top = (900 - 900 * scale) / 2;
  auto window_y = [&](int logical_y) { return top + logical_y * scale; };
  struct Case {
    const char* what;
    SDL_Event event;
    Point logical;
  };
  SDL_Event click{};
  click.type = SDL_MOUSEBUTTONDOWN;
  click.button.button = SDL_BUTTON_LEFT;
  click.button.windowID = SDL_GetWindowID(media_.window());  // as real pointer events carry
  click.button.x = 500;
  click.button.y = static_cast<int>(window_y(802));
  SDL_Event finger{};
  finger.type = SDL_FINGERDOWN;
  finger.tfinger.x = 0.5f;
  finger.tfinger.y = static_cast<float>(window_y(802) / 900.0);
  for (const SDL_Event& e : {click, finger}) {
    SDL_Event copy = e;
    SDL_PushEvent(&copy);
    InputEvent event;
    ASSERT_TRUE(media_.poll_event(event));
    auto pos = get_touch_pos(event, screen(), media_);
    ASSERT_TRUE(pos.has_value());
    EXPECT_NEAR(pos->x, 720, 2);
    EXPECT_NEAR(pos->y, 802, 2);
  }
}

}  // namespace
}  // namespace boralmi

namespace boralmi {
namespace {

// Kept text images and skipped frames must show exactly what drawing afresh shows.
TEST_F(SdlFrame, RetainedFramesShowTheSamePixelsAsFreshOnes) {
  start_game();
  const std::vector<uint32_t> question = screen().pixels();
  const int presented = screen().presented_frames();
  frame();  // nothing changed: not drawn again
  EXPECT_EQ(screen().presented_frames(), presented);
  EXPECT_GE(screen().skipped_frames(), 1);
  EXPECT_EQ(screen().pixels(), question);
  push_key(SDLK_DOWN);
  frame();
  EXPECT_NE(screen().pixels(), question);
  push_key(SDLK_UP);
  frame();  // drawn again from the kept images
  EXPECT_EQ(screen().presented_frames(), presented + 2);
  EXPECT_EQ(screen().pixels(), question);

  open_game(1440, 900);  // the same seed, fresh fonts and a fresh screen
  start_game();
  EXPECT_EQ(screen().pixels(), question);
}

}  // namespace
}  // namespace boralmi

namespace boralmi {
namespace {

// SDL_AUDIODRIVER as the SDL backend leaves it before SDL starts.
class AudioDriverEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* v = std::getenv("SDL_AUDIODRIVER")) saved_ = v;
    unsetenv("SDL_AUDIODRIVER");
  }
  void TearDown() override {
    if (saved_) {
      setenv("SDL_AUDIODRIVER", saved_->c_str(), 1);
    } else {
      unsetenv("SDL_AUDIODRIVER");
    }
  }
  static std::optional<std::string> driver() {
    const char* v = std::getenv("SDL_AUDIODRIVER");
    return v ? std::optional<std::string>(v) : std::nullopt;
  }
  std::optional<std::string> saved_;
};

TEST_F(AudioDriverEnv, LinuxDefaultsToPulseaudioAndKeepsAnyValueEvenEmpty) {
  setup_media_environment("linux");
  EXPECT_EQ(driver(), "pulseaudio");
  setenv("SDL_AUDIODRIVER", "", 1);
  setup_media_environment("linux");
  EXPECT_EQ(driver(), "");
}

TEST_F(AudioDriverEnv, WindowsAndMacosSetNothing) {
  for (const char* id : {"win32", "darwin"}) {
    setup_media_environment(id);
    EXPECT_EQ(driver(), std::nullopt) << id;
  }
}

// The backend prepares the process when it starts: the variable is there by the time SDL runs.
TEST_F(AudioDriverEnv, TheBackendsStartUpSetsIt) {
  sdl::SdlMedia media;
  media.init();
  EXPECT_EQ(driver(), "pulseaudio");
  media.shutdown();
}

}  // namespace
}  // namespace boralmi

namespace boralmi {
namespace {

TEST(SdlWindow, SizeWithinARoomKeepsTheAspect) {
  struct Case {
    int width, height, room_width, room_height;
    sdl::Size expected;
  } cases[] = {
      {1220, 740, 1920, 1080, {1220, 740}},  // fits: its own size
      {1220, 740, 1280, 720, {1187, 720}},   // too high
      {1100, 740, 1024, 768, {1024, 688}},   // too wide
      {1440, 900, 1440, 900, {1440, 900}},   // exactly
      {1440, 900, 0, 0, {1, 1}},             // no room at all
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sdl::window_size_within(c.width, c.height, c.room_width, c.room_height), c.expected)
        << c.width << " x " << c.height << " in " << c.room_width << " x " << c.room_height;
  }
}

// The window opens within the display's usable area (SDL's dummy display is
// 1024 x 768), aspect kept; the logical screen keeps its size.
TEST(SdlWindow, OpensWithinTheDisplay) {
  struct Case {
    int width, height;
    sdl::Size window;
  } cases[] = {{1100, 740, {1024, 688}}, {1440, 900, {1024, 640}}, {800, 600, {800, 600}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    sdl::SdlMedia media;
    Screen& screen = media.open_window(c.width, c.height, "보랄미", true);
    int w = 0, h = 0;
    SDL_GetWindowSize(media.window(), &w, &h);
    EXPECT_EQ((sdl::Size{w, h}), c.window);
    EXPECT_EQ(screen.width(), c.width);
    EXPECT_EQ(screen.height(), c.height);
    media.shutdown();
  }
}

// What the window shows, read back from the renderer, row by row as 0xAARRGGBB.
std::vector<uint32_t> window_pixels(SDL_Window* window) {
  SDL_Renderer* renderer = SDL_GetRenderer(window);
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer, &w, &h);
  std::vector<uint32_t> out(static_cast<size_t>(w) * static_cast<size_t>(h));
  if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, out.data(), w * 4) != 0) {
    ADD_FAILURE() << SDL_GetError();
  }
  return out;
}

// A frame drawn and presented only where it differs from the one on show must
// leave the window exactly as drawing it in full does: a seeded player's keys,
// clicks and wheel turns through the menu, the guide, the past games and many
// levels with their marks, toasts and results, each presented frame compared
// byte for byte with the same frame drawn and presented again in full.
TEST_F(SdlFrame, DamagedAreaFramesEqualFullRedrawsOverAScriptedGame) {
  std::mt19937 rng(4242);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const SDL_Keycode moves[] = {SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT};
  std::set<GameState> visited;
  int compared = 0;
  // First pixel for pixel (drawn straight into the window's surface, only the
  // damaged areas presented), then in a scaled, letterboxed window (drawn in
  // memory, the whole picture copied, scaled, each time), then pixel for pixel again.
  SDL_SetWindowSize(media_.window(), 1440, 900);
  for (int step = 0; step < 1400; ++step) {
    if (step == 800) SDL_SetWindowSize(media_.window(), 1000, 900);
    if (step == 1200) SDL_SetWindowSize(media_.window(), 1440, 900);
    const GameState state = game_->current_state();
    visited.insert(state);
    const int roll = pick(200);
    if (state == GameState::kMenu && roll < 30) {
      const SDL_Keycode menu_keys[] = {SDLK_i, SDLK_r, SDLK_SPACE};
      push_key(menu_keys[pick(3)]);
    } else if (roll < 60) {
      push_key(moves[pick(4)]);
    } else if (roll < 72) {
      push_key(SDLK_RETURN);
    } else if (roll < 78) {
      push_click(pick(1440), pick(900));
    } else if (roll < 82) {
      push_wheel(pick(2) == 0 ? -1 : 1);
    } else if (roll < 84 && state != GameState::kMenu) {
      push_key(SDLK_ESCAPE);
    }
    // Most toasts are cut short, some seen to their end.
    if (state == GameState::kFeedback && peer().feedback_timer() > 8 && pick(3) != 0)
      peer().feedback_timer() = 2;
    peer().input_guard_frames() = std::min(peer().input_guard_frames(), 2);
    const int presented = screen().presented_frames();
    ASSERT_TRUE(frame()) << "step " << step;
    if (screen().presented_frames() == presented) continue;
    const std::vector<uint32_t> shown = window_pixels(media_.window());
    screen().mark_dirty();
    game_->draw();  // the same frame, drawn and presented in full
    ASSERT_EQ(window_pixels(media_.window()), shown)
        << "step " << step << " in state " << static_cast<int>(state);
    ++compared;
  }
  // The comparison covered partly drawn frames in every kind of screen.
  EXPECT_GT(screen().partial_frames(), 50);
  EXPECT_GT(compared, 100);
  for (const GameState s : {GameState::kMenu, GameState::kPlaying, GameState::kFeedback,
                            GameState::kLevelComplete, GameState::kLicense, GameState::kProgress}) {
    EXPECT_TRUE(visited.count(s)) << "never reached state " << static_cast<int>(s);
  }
}

}  // namespace
}  // namespace boralmi
