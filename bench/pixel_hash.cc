// A seeded player's game on the desktop backend, hashing after every presented
// frame what the window shows (read back from the renderer) and what the frame
// holds. Two builds that print the same hashes showed the same pixels at every
// step: a check that a change to how frames are drawn leaves what they show alone.
// Run: build-bench/boralmi_pixel_hash [steps]
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <vector>

#include "bench_game.h"

namespace boralmi::bench {
namespace {

// FNV-1a over the bytes of `words`, continuing `hash`.
uint64_t fnv(uint64_t hash, const std::vector<uint32_t>& words) {
  for (const uint32_t w : words) {
    for (int shift = 0; shift < 32; shift += 8) {
      hash ^= (w >> shift) & 0xffu;
      hash *= 0x100000001b3u;
    }
  }
  return hash;
}

std::vector<uint32_t> window_pixels(SDL_Window* window) {
  SDL_Renderer* renderer = SDL_GetRenderer(window);
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer, &w, &h);
  std::vector<uint32_t> out(static_cast<size_t>(w) * static_cast<size_t>(h));
  if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, out.data(), w * 4) != 0) {
    std::fprintf(stderr, "cannot read the window: %s\n", SDL_GetError());
    std::exit(1);
  }
  return out;
}

void push_click(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = SDL_PRESSED;
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
}

void push_wheel(int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = y;
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  SDL_PushEvent(&e);
}

int run(int steps) {
  DesktopGame g(1440, 900);
  std::mt19937 rng(3000);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const SDL_Keycode moves[] = {SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT};
  uint64_t window_hash = 0xcbf29ce484222325u;
  uint64_t frame_hash = window_hash;
  int presented = 0;
  std::set<GameState> shown;  // the states of the presented frames
  // The last third in a scaled, letterboxed window.
  const int scaled_from = steps - steps / 3;
  for (int step = 0; step < steps; ++step) {
    if (step == scaled_from) SDL_SetWindowSize(g.window(), 1000, 900);
    const GameState state = g.game().current_state();
    const int roll = pick(200);
    if (state == GameState::kMenu && roll < 30) {
      const SDL_Keycode menu_keys[] = {SDLK_i, SDLK_r, SDLK_SPACE};
      DesktopGame::key(menu_keys[pick(3)]);
    } else if (roll < 60) {
      DesktopGame::key(moves[pick(4)]);
    } else if (roll < 72) {
      DesktopGame::key(SDLK_RETURN);
    } else if (roll < 78) {
      push_click(pick(1440), pick(900));
    } else if (roll < 82) {
      push_wheel(pick(2) == 0 ? -1 : 1);
    } else if (roll < 84 && state != GameState::kMenu) {
      DesktopGame::key(SDLK_ESCAPE);
    }
    if (state == GameState::kFeedback && g.peer().feedback_timer() > 8 && pick(3) != 0)
      g.peer().feedback_timer() = 2;
    g.peer().input_guard_frames() = std::min(g.peer().input_guard_frames(), 2);
    const int before = g.screen().presented_frames();
    g.frame();
    if (g.screen().presented_frames() == before) continue;
    ++presented;
    shown.insert(g.game().current_state());
    window_hash = fnv(window_hash, window_pixels(g.window()));
    frame_hash = fnv(frame_hash, g.screen().pixels());
  }
  std::printf("presented %d (in part %d) in %zu states: window %016llx frame %016llx\n", presented,
              g.screen().partial_frames(), shown.size(), static_cast<unsigned long long>(window_hash),
              static_cast<unsigned long long>(frame_hash));
  return 0;
}

}  // namespace
}  // namespace boralmi::bench

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("SPEECHD_ADDRESS", "unix_socket:/nonexistent/boralmi-bench-no-speech.sock", 1);
  return boralmi::bench::run(argc > 1 ? std::atoi(argv[1]) : 3000);
}
