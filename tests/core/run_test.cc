// The desktop's frame loop itself, ChoiceGame::run, on the real SDL backend
// (its dummy video driver) with the real fonts, through a Media that passes
// every call on and keeps what the loop asked of it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "core/game_fixture.h"

namespace boralmi {
namespace {

// The backend's fonts, each successful open counted by its pixel size.
class CountingFonts final : public FontSource {
 public:
  explicit CountingFonts(FontSource& inner) : inner_(inner) {}
  std::unique_ptr<Font> open_file(const std::string& path, int size) override {
    return counted(inner_.open_file(path, size), size);
  }
  std::unique_ptr<Font> open_family(const std::string& family, int size) override {
    return counted(inner_.open_family(family, size), size);
  }
  std::unique_ptr<Font> open_default(int size) override { return counted(inner_.open_default(size), size); }

  std::map<int, int> opened;  // pixel size -> fonts opened at it

 private:
  std::unique_ptr<Font> counted(std::unique_ptr<Font> font, int size) {
    if (font) ++opened[size];
    return font;
  }
  FontSource& inner_;
};

class WatchedMedia final : public Media {
 public:
  explicit WatchedMedia(Media& inner) : inner_(inner), fonts_(inner.fonts()) {}

  bool is_browser() const override { return inner_.is_browser(); }
  std::string platform_identifier() const override { return inner_.platform_identifier(); }
  std::string resource_base_dir() const override { return inner_.resource_base_dir(); }
  void init() override { inner_.init(); }
  std::optional<std::pair<int, int>> desktop_size() override { return inner_.desktop_size(); }
  Screen& open_window(int width, int height, std::string_view caption, bool resizable) override {
    return inner_.open_window(width, height, caption, resizable);
  }
  bool poll_event(InputEvent& event) override { return inner_.poll_event(event); }
  // Not waited for: the loop runs as fast as it can, its rate kept.
  void wait_frame(int fps) override {
    rates.push_back(fps);
    if (on_frame) on_frame();
  }
  FontSource& fonts() override { return fonts_; }
  std::optional<std::string> load_setting(std::string_view) override { return std::nullopt; }
  bool save_setting(std::string_view, std::string_view) override { return true; }
  void shutdown() override {}

  std::vector<int> rates;          // the rate of every wait, in frames a second
  std::function<void()> on_frame;  // after each frame's draw, as the loop waits
  CountingFonts& counted_fonts() { return fonts_; }

 private:
  Media& inner_;
  CountingFonts fonts_;
};

class RunTest : public SdlGameTest {
 protected:
  void SetUp() override { dir_ = fresh_temp_dir("run"); }
  // A game on the watched media, as the entry point makes it.
  std::unique_ptr<Game> watched_game() {
    GameServices services;
    services.random = std::make_unique<Mt19937Random>(kSeed);
    SessionLogger::Options log;
    log.log_dir = dir_ / "session_logs";
    log.fallback_dir = [] { return std::nullopt; };
    services.log = std::move(log);
    return std::make_unique<Game>(watched_, make_screen_config(1440, 900), kDesktopHost, std::move(services));
  }
  std::string answers() const { return read_file(answers_path()); }

  WatchedMedia watched_{media_};
};

// What a step of the test's player does on the screen on show, once its
// half second is over: false when it has nothing to do there.
using Step = std::function<bool(GameState, ChoiceGamePeer&)>;

void click(const ChoiceGamePeer& peer, ScreenButton kind) {
  for (const PlacedButton& b : const_cast<ChoiceGamePeer&>(peer).buttons_on_show()) {
    if (b.button == kind) SdlGameTest::push_click(b.rect.centerx(), b.rect.centery());
  }
}

// Plays on: every question answered with the focused option, every wrong
// answer's feedback ended, every level's result left by its first button.
bool play_on(GameState state, ChoiceGamePeer&) {
  if (state == GameState::kMenu) SdlGameTest::push_key(SDLK_SPACE);
  if (state == GameState::kPlaying || state == GameState::kFeedback) SdlGameTest::push_key(SDLK_RETURN);
  if (state == GameState::kLevelComplete) SdlGameTest::push_key(SDLK_SPACE);
  return state == GameState::kMenu || state == GameState::kPlaying || state == GameState::kFeedback ||
         state == GameState::kLevelComplete;
}

// Quitting ends the loop in every state. It finishes a game in play as
// "stopped", and writes nothing where no game runs: the menu and its screens,
// and a game complete, whose row was written as it completed. Each game
// opens each pixel size of its face once, however many frames draw with it.
TEST_F(RunTest, QuitEndsTheLoopInEveryStateAndWritesOnlyForAGameInPlay) {
  struct Case {
    const char* name;
    GameState target;
    Step step;                // how the game gets there
    const char* new_row;      // the row's status the quit writes; nullptr: none
    bool stop_asked = false;  // the stop question showing as the quit comes
  };
  const Case cases[] = {
      {"menu", GameState::kMenu, nullptr, nullptr},
      {"guide", GameState::kLicense,
       [](GameState s, ChoiceGamePeer&) {
         return s == GameState::kMenu && (SdlGameTest::push_key(SDLK_i), true);
       },
       nullptr},
      {"past games", GameState::kProgress,
       [](GameState s, ChoiceGamePeer&) {
         return s == GameState::kMenu && (SdlGameTest::push_key(SDLK_r), true);
       },
       nullptr},
      {"players", GameState::kPlayers,
       [](GameState s, ChoiceGamePeer& p) {
         return s == GameState::kMenu && (click(p, ScreenButton::kOtherPlayer), true);
       },
       nullptr},
      {"a new player's form", GameState::kNewPlayer,
       [](GameState s, ChoiceGamePeer& p) {
         if (s == GameState::kMenu) click(p, ScreenButton::kOtherPlayer);
         if (s == GameState::kPlayers) click(p, ScreenButton::kAddPlayer);
         return s == GameState::kMenu || s == GameState::kPlayers;
       },
       nullptr},
      {"playing", GameState::kPlaying, play_on, "stopped"},
      {"feedback", GameState::kFeedback, play_on, "stopped"},
      {"the stop question", GameState::kPlaying, play_on, "stopped", true},
      {"level complete", GameState::kLevelComplete, play_on, "stopped"},
      {"game complete", GameState::kGameComplete, play_on, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir_ / "session_logs");
    watched_.rates.clear();
    watched_.counted_fonts().opened.clear();
    std::unique_ptr<Game> game = watched_game();
    ChoiceGamePeer peer(*game);
    std::string sessions_at_quit, answers_at_quit;
    int frames = 0, frames_at_quit = -1;
    watched_.on_frame = [&] {
      if (++frames > 20000) throw std::runtime_error("the loop did not end");
      if (frames_at_quit >= 0) return;
      const GameState state = game->current_state();
      const bool resting = peer.input_guard_frames() > 0;
      // Closing the window works at once; the Escape that asks the question waits out the rest.
      if (state == c.target && !(c.stop_asked && resting)) {
        if (c.stop_asked) push_key(SDLK_ESCAPE);
        sessions_at_quit = read_file(log_path());
        answers_at_quit = answers();
        frames_at_quit = frames;
        push_quit();
        push_key(SDLK_SPACE);  // dropped: the loop ends at the quit
        return;
      }
      if (resting) return;
      if (!c.step || !c.step(state, peer)) throw std::runtime_error("no step leads on from here");
    };
    ASSERT_NO_THROW(game->run());
    EXPECT_EQ(game->current_state(), c.target);
    EXPECT_EQ(frames, frames_at_quit + 1) << "the loop ends with the frame that takes the quit";
    game->shut_down_session();  // what the entry point does after the loop
    game.reset();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

    EXPECT_EQ(answers(), answers_at_quit) << "no answer is written by quitting";
    if (c.new_row == nullptr) {
      EXPECT_EQ(read_file(log_path()), sessions_at_quit);
    } else {
      const std::vector<CsvRecord> data = rows();
      ASSERT_FALSE(data.empty());
      EXPECT_EQ(data.back()[1], c.new_row);
      EXPECT_TRUE(read_file(log_path()).starts_with(sessions_at_quit));
      EXPECT_NE(read_file(log_path()), sessions_at_quit);
    }
    if (c.target == GameState::kGameComplete) {
      ASSERT_EQ(rows().size(), 1u);
      EXPECT_EQ(rows()[0][1], "completed");
    }

    ASSERT_FALSE(watched_.rates.empty());
    EXPECT_THAT(watched_.rates, ::testing::Each(60)) << "every frame waits for a sixtieth of a second";
    EXPECT_GE(watched_.counted_fonts().opened.size(), 2u);
    for (const auto& [size, count] : watched_.counted_fonts().opened) {
      EXPECT_EQ(count, 1) << "the face at " << size << " px opened " << count << " times";
    }
  }
}

}  // namespace
}  // namespace boralmi
