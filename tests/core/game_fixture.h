// Drives the real controller with real SDL events under the dummy video
// driver, frame by frame, with the session log in a fresh folder.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "core/game.h"
#include "platform/sdl/sdl_media.h"
#include "shared/csv.h"
#include "support/choice_game_peer.h"
#include "support/read_file.h"

namespace boralmi {

inline std::filesystem::path fresh_temp_dir(const std::string& tag) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "-" + info->name();
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  auto dir = std::filesystem::temp_directory_path() /
             ("boralmi-" + tag + "-" + name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

class SdlGameTest : public ::testing::Test {
 public:
  static constexpr uint32_t kSeed = 20261215;

  void SetUp() override {
    dir_ = fresh_temp_dir("game");
    open_game(1440, 900);
  }
  void TearDown() override {
    game_.reset();
    media_.shutdown();
    std::filesystem::remove_all(dir_);
  }

  void open_game(int width, int height) {
    game_.reset();
    GameServices services;
    services.random = std::make_unique<Mt19937Random>(kSeed);
    SessionLogger::Options log;
    log.log_dir = dir_ / "session_logs";
    log.fallback_dir = [fallback = fallback_dir] { return fallback; };
    if (steady_clock) log.steady = steady_clock;
    if (wall_clock) log.wall = wall_clock;
    services.log = std::move(log);
    game_ =
        std::make_unique<Game>(media_, make_screen_config(width, height), kDesktopHost, std::move(services));
  }

  ChoiceGamePeer peer() { return ChoiceGamePeer(*game_); }

  static void push_key(SDL_Keycode code, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = code;
    SDL_PushEvent(&e);
  }
  static void push_click(int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = button;
    e.button.state = SDL_PRESSED;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
  }
  static void push_finger(float x, float y) {
    SDL_Event e{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.x = x;
    e.tfinger.y = y;
    SDL_PushEvent(&e);
  }
  static void push_wheel(int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = y;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&e);
  }
  static void push_quit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
  }

  // One frame as the desktop loop runs it; returns handle_events' result.
  bool frame() {
    const bool running = game_->handle_events();
    game_->update();
    game_->draw();
    return running;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // Waits out the half second after a change of screen in which presses and keys do nothing.
  void settle() { frames(INPUT_REST_FRAMES); }
  // Answers the current trial with the focused option, goes on (a wrong
  // answer's feedback waits for a press) and waits out the next screen's guard.
  void answer_and_wait() {
    push_key(SDLK_RETURN);
    frame();
    settle();
    if (game_->current_state() == GameState::kFeedback) {
      push_key(SDLK_RETURN);
      frame();
    }
    settle();
  }
  // Leaves a game by Escape and the stop question's "그만하기" (Right, then
  // Return); the menu takes input.
  void leave_game() {
    push_key(SDLK_ESCAPE);
    frame();
    settle();
    push_key(SDLK_RIGHT);
    push_key(SDLK_RETURN);
    frame();
    settle();
  }
  // Starts a game from the menu with Space; the first question takes input.
  void start_game() {
    push_key(SDLK_SPACE);
    frame();
    settle();
  }

  int metric(SessionCounter counter) { return peer().session_logger().counter(counter); }

  std::filesystem::path log_path() const {
    return dir_ / "session_logs" / "halvek_66_price_compare_sessions.csv";
  }
  std::filesystem::path answers_path() const {
    return dir_ / "session_logs" / "halvek_66_price_compare_answers.csv";
  }
  // The data records of the log (the header left out).
  std::vector<CsvRecord> rows() const {
    if (!std::filesystem::exists(log_path())) return {};
    auto records = parse_csv(read_file(log_path()));
    EXPECT_TRUE(records.has_value()) << "the log is not valid CSV";
    if (!records || records->empty()) return {};
    return {records->begin() + 1, records->end()};
  }

  std::filesystem::path dir_;
  // Where the games opened from now on put the rows the log folder refuses; none by default.
  std::optional<std::filesystem::path> fallback_dir;
  // The logs' clocks for the games opened from now on; empty: the real ones.
  std::function<std::chrono::steady_clock::time_point()> steady_clock;
  std::function<std::chrono::system_clock::time_point()> wall_clock;
  sdl::SdlMedia media_;
  std::unique_ptr<Game> game_;
};

// A game whose remembered player goes to the test's own per-user folder, with
// presses of the players' screens' buttons.
class PlayersGameTest : public SdlGameTest {
 public:
  void SetUp() override {
    data_ = fresh_temp_dir("data");
    ::setenv("XDG_DATA_HOME", data_.c_str(), 1);
    SdlGameTest::SetUp();
  }
  void TearDown() override {
    SdlGameTest::TearDown();
    ::unsetenv("XDG_DATA_HOME");
    std::filesystem::remove_all(data_);
  }

  // Presses the button of `kind` on show (the `index`th player's for kPlayer).
  void press(ScreenButton kind, int index = -1) {
    for (const PlacedButton& b : peer().buttons_on_show()) {
      if (b.button == kind && (kind != ScreenButton::kPlayer || b.index == index)) {
        push_click(b.rect.centerx(), b.rect.centery());
        frame();
        settle();
        return;
      }
    }
    ADD_FAILURE() << "no such button on show";
  }

 protected:
  std::filesystem::path data_;
};

}  // namespace boralmi
