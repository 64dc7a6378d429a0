// The real desktop game on the SDL backend under the dummy video driver, driven
// with SDL events into a chosen state, for the benchmarks. It builds against
// the current tree and against trees whose screen lacks the frame record.
#pragma once

#include <SDL.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/game.h"
#include "platform/sdl/sdl_media.h"
#include "support/choice_game_peer.h"

namespace boralmi::bench {

inline constexpr uint32_t kSeed = 20261215;

// Makes the next frame be drawn and presented in full, where the screen can skip frames.
template <typename S>
void force_redraw(S& screen) {
  if constexpr (requires { screen.mark_dirty(); }) screen.mark_dirty();
}

// Frames presented so far, or -1 where the screen presents every frame.
template <typename S>
int presented_frames(const S& screen) {
  if constexpr (requires { screen.presented_frames(); }) return screen.presented_frames();
  return -1;
}

class DesktopGame {
 public:
  // `logs`: where the game's logs are, and its clocks; by default a fresh, empty folder.
  DesktopGame(int width, int height, std::optional<SessionLogger::Options> logs = std::nullopt)
      : dir_(temp_dir()) {
    GameServices services;
    services.random = std::make_unique<Mt19937Random>(kSeed);
    SessionLogger::Options log =
        logs ? std::move(*logs) : SessionLogger::Options{.log_dir = dir_ / "session_logs"};
    log.fallback_dir = [] { return std::nullopt; };
    services.log = std::move(log);
    game_ =
        std::make_unique<Game>(media_, make_screen_config(width, height), kDesktopHost, std::move(services));
    // The dummy driver's display (1024 x 768) is smaller than the screen, so the
    // window was fitted into it; the figures are for a window showing the
    // screen pixel for pixel, as on a display that holds it.
    SDL_SetWindowSize(media_.window(), width, height);
  }
  ~DesktopGame() {
    game_.reset();
    media_.shutdown();
    std::filesystem::remove_all(dir_);
  }
  DesktopGame(const DesktopGame&) = delete;
  DesktopGame& operator=(const DesktopGame&) = delete;

  Game& game() { return *game_; }
  ChoiceGamePeer peer() { return ChoiceGamePeer(*game_); }
  sdl::SdlScreen& screen() { return *media_.screen(); }
  SDL_Window* window() { return media_.window(); }

  // One frame as the desktop loop runs it, without the frame clock's wait.
  void frame() {
    game_->handle_events();
    game_->update();
    game_->draw();
  }

  static void key(SDL_Keycode code) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = code;
    SDL_PushEvent(&e);
  }

  // Plays from the menu into `target` with the keys a player would press; the
  // feedback is cut to one frame, and so is the half second after a change of
  // screen in which keys do nothing. False when the state is not reached.
  bool reach(GameState target) {
    switch (target) {
      case GameState::kMenu:
        break;
      case GameState::kLicense:
        key(SDLK_i);
        frame();
        break;
      case GameState::kProgress:
        key(SDLK_r);
        frame();
        break;
      case GameState::kPlaying:
        key(SDLK_SPACE);
        frame();
        peer().input_guard_frames() = 0;  // the half second in which keys do nothing, cut
        break;
      case GameState::kFeedback:
        reach(GameState::kPlaying);
        key(SDLK_RETURN);
        frame();
        break;
      case GameState::kLevelComplete:
        reach(GameState::kPlaying);
        answer_level();
        break;
      case GameState::kGameComplete:
        reach(GameState::kPlaying);
        peer().start_level(TOTAL_LEVELS - 1);
        peer().input_guard_frames() = 0;  // starting the level began its rest again
        answer_level();
        // The totals of a whole game, so the result line reads as after 100 answers.
        peer().total_score() = 87;
        peer().total_trials() = 100;
        break;
      case GameState::kPlayers:
      case GameState::kNewPlayer:
      case GameState::kMoveGame:
        return false;  // the players' screens are not among those measured
    }
    frame();
    return game_->current_state() == target;
  }

 private:
  void answer_level() {
    for (int i = 0; i < 5; ++i) {
      key(SDLK_RETURN);
      frame();
      peer().feedback_timer() = 1;  // a wrong answer's feedback, too, ends at the next frame
      frame();
      peer().input_guard_frames() = 0;
    }
  }

  static std::filesystem::path temp_dir() {
    static int count = 0;
    auto dir = std::filesystem::temp_directory_path() /
               ("boralmi-bench-" + std::to_string(::getpid()) + "-" + std::to_string(++count));
    std::filesystem::create_directories(dir);
    return dir;
  }

  std::filesystem::path dir_;
  sdl::SdlMedia media_;
  std::unique_ptr<Game> game_;
};

// The one game the benchmarks share, in `state` on a screen of the given size;
// kept between runs while both stay the same (reaching the final result takes a
// level's worth of frames, and every repetition runs anew). Only one game lives
// at a time here, though other benchmarks keep games of their own alive beside it.
inline DesktopGame& kept_game(int width, int height, GameState state) {
  static std::unique_ptr<DesktopGame> game;
  static int kept_width = 0;
  static int kept_height = 0;
  static GameState kept_state{};
  if (!game || kept_width != width || kept_height != height || kept_state != state) {
    game.reset();
    game = std::make_unique<DesktopGame>(width, height);
    game->reach(state);
    kept_width = width;
    kept_height = height;
    kept_state = state;
  }
  return *game;
}

}  // namespace boralmi::bench
