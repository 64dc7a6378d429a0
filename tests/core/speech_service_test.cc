// Reading aloud through the desktop's Speech Dispatcher client (the real
// library, on a real socket) talking to a stand-in service that answers, holds
// its answers, or never answers at all: the game's frames never wait on it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "content/language.h"
#include "core/game_fixture.h"
#include "platform/sdl/speechd_speech.h"
#include "support/fake_media.h"
#include "support/stand_in_speechd.h"
#include "support/temp_folder.h"

namespace boralmi {
namespace {

using namespace std::chrono_literals;

// Ends the test program, failing, when its test has not finished within
// `limit`: a frame that waits on the service would otherwise hang the run.
class FrameWatch {
 public:
  explicit FrameWatch(std::chrono::seconds limit)
      : thread_([this, limit] {
          std::unique_lock lock(mutex_);
          if (!done_changed_.wait_for(lock, limit, [this] { return done_; })) {
            std::fprintf(stderr, "FAIL: the game's frames stopped, waiting on the speech service\n");
            std::_Exit(1);
          }
        }) {}
  ~FrameWatch() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_changed_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_changed_;
  bool done_ = false;
  std::thread thread_;
};

class SpeechServiceTest : public ::testing::Test {
 public:
  void TearDown() override {
    game_.reset();
    speech_.reset();
    service_.reset();
    if (address_before_) {
      ::setenv("SPEECHD_ADDRESS", address_before_->c_str(), 1);
    } else {
      ::unsetenv("SPEECHD_ADDRESS");
    }
  }

  // The service, the client (its limits short, for the test's sake) and the
  // game in its menu, with the switch as the last run left it.
  void start(std::vector<std::string> languages, bool answering, bool reading_on,
             sdl::SpeechLimits limits = {.connect = 10s, .call = 300ms}) {
    service_.emplace(dir_ / "speechd.sock", std::move(languages), answering);
    ::setenv("SPEECHD_ADDRESS", service_->address().c_str(), 1);
    media_.base_dir = (dir_ / "base").string();
    media_.data_dir = (dir_ / "data").string();
    if (reading_on) media_.save_setting("reading", "on");
    speech_ = std::make_unique<sdl::SpeechDispatcher>(limits);
    media_.speech_service = speech_.get();
    GameServices services;
    services.random = std::make_unique<Mt19937Random>(2202);
    game_ = std::make_unique<Game>(media_, make_screen_config(1440, 900), kDesktopHost, std::move(services));
  }

  // One frame as the desktop loop runs it, its drawing kept alone.
  void frame() {
    media_.screen->clear();
    game_->handle_events();
    game_->update();
    game_->draw();
  }
  // One key, then the frames of the rest after a change of screen.
  void key(Key k) {
    media_.events = {InputEvent::key_down(k)};
    for (int i = 0; i <= INPUT_REST_FRAMES; ++i) frame();
  }
  // Runs frames until `done` holds, and one frame more to show it; false
  // when it does not within 20 s.
  bool frames_until(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      frame();
      std::this_thread::sleep_for(1ms);
    }
    frame();
    return true;
  }
  // Whether the last frame showed `text`, whole or wrapped over lines.
  bool shown(std::string_view text) const {
    std::string drawn;
    for (const std::string& line : media_.screen->text_strings()) drawn += line + " ";
    return drawn.find(text) != std::string::npos;
  }
  std::vector<PlacedButton> menu_buttons() { return ChoiceGamePeer(*game_).buttons_on_show(); }
  static bool has_switch(const std::vector<PlacedButton>& buttons) {
    return std::any_of(buttons.begin(), buttons.end(),
                       [](const PlacedButton& b) { return b.button == ScreenButton::kReading; });
  }

  // The address the tests' environment gives (one where no daemon answers), kept for the tests after.
  const std::optional<std::string> address_before_ =
      std::getenv("SPEECHD_ADDRESS") ? std::optional<std::string>(std::getenv("SPEECHD_ADDRESS"))
                                     : std::nullopt;
  const std::string stopped_ = LanguageManager().get_text("reading_stopped");
  TempFolder dir_{"speech-service"};
  FakeMedia media_;
  std::optional<StandInSpeechd> service_;
  std::unique_ptr<sdl::SpeechDispatcher> speech_;
  std::unique_ptr<Game> game_;
};

TEST_F(SpeechServiceTest, AServiceThatStopsAnsweringTurnsReadingOffWhileTheGamePlaysOn) {
  const FrameWatch watch(60s);
  start({"en", "ko"}, true, true);
  ASSERT_TRUE(frames_until([&] { return game_->reading().on(); }));
  EXPECT_TRUE(has_switch(menu_buttons()));

  service_->hold();  // as when its sound output hangs
  key(Key::kSpace);  // the first question, whose reading the service never takes
  ASSERT_EQ(game_->current_state(), GameState::kPlaying);
  key(Key::kDown);
  EXPECT_EQ(game_->focused_option(), 1);
  ASSERT_TRUE(frames_until([&] { return !game_->reading().on(); }));
  EXPECT_TRUE(game_->reading().stopped());
  EXPECT_TRUE(shown(stopped_)) << "in the top bar, where 다시 듣기 stood";
  EXPECT_FALSE(shown(LanguageManager().get_text("read_again")));

  // The game goes on without the voice: an answer, then back to the menu,
  // which says the same in the switch's place.
  key(Key::kReturn);
  EXPECT_EQ(game_->current_state(), GameState::kFeedback);
  key(Key::kEscape);
  key(Key::kRight);
  key(Key::kSpace);
  ASSERT_EQ(game_->current_state(), GameState::kMenu);
  EXPECT_FALSE(has_switch(menu_buttons()));
  EXPECT_TRUE(shown(stopped_));
  EXPECT_EQ(media_.load_setting("reading"), "on") << "the next run tries again";
}

TEST_F(SpeechServiceTest, AConnectionThatNeverAnswersOffersNoSwitchAndHoldsNothing) {
  const FrameWatch watch(60s);
  start({"ko"}, false, true, {.connect = 300ms, .call = 300ms});
  ASSERT_TRUE(service_->wait_for_command("SET SELF CLIENT_NAME"));
  // While the service keeps the client waiting, the game plays.
  frame();
  EXPECT_FALSE(has_switch(menu_buttons()));
  key(Key::kI);
  EXPECT_EQ(game_->current_state(), GameState::kLicense);
  key(Key::kEscape);
  ASSERT_TRUE(frames_until([&] { return game_->reading().stopped(); }));
  EXPECT_FALSE(has_switch(menu_buttons()));
  EXPECT_TRUE(shown(stopped_)) << "the switch was on: the menu says why nothing is read";
  key(Key::kSpace);
  EXPECT_EQ(game_->current_state(), GameState::kPlaying);
}

TEST_F(SpeechServiceTest, TheMenuButtonsStayWhereTheyAreWhenTheVoiceIsFound) {
  struct Case {
    const char* name;
    std::vector<std::string> languages;
    bool korean;
  } cases[] = {
      {"a Korean voice among others", {"en", "de", "ko-KR"}, true},
      {"Konkani is no Korean", {"en", "kok"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FrameWatch watch(60s);
    start(c.languages, false, false);
    frame();
    const std::vector<PlacedButton> first = menu_buttons();
    EXPECT_FALSE(has_switch(first));
    service_->answer();
    ASSERT_TRUE(frames_until([&] { return speech_->state() != VoiceState::kWaiting; }));
    EXPECT_EQ(speech_->state(), c.korean ? VoiceState::kReady : VoiceState::kNoVoice);
    EXPECT_TRUE(service_->wait_for_command("LIST SYNTHESIS_VOICES ko")) << "asks for Korean voices only";
    std::vector<PlacedButton> after = menu_buttons();
    EXPECT_EQ(has_switch(after), c.korean);
    if (c.korean) after.pop_back();  // the switch, last, in the place kept for it
    ASSERT_EQ(after.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) {
      EXPECT_EQ(after[i].button, first[i].button);
      EXPECT_EQ(after[i].rect, first[i].rect) << "button " << i;
    }
    TearDown();
  }
}

}  // namespace
}  // namespace boralmi
