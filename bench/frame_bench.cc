// The cost of one frame (handle_events + update + draw, presented) in each
// state, on the real SDL backend, in two variants: "steady", the frame equals
// the one on show (as while the player thinks), and "redrawn", the frame is
// drawn and presented in full (as on any change of screen into that state).
// "focus": a question's focus moved by an arrow key, each frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_game.h"

namespace boralmi::bench {
namespace {

struct Size {
  int width;
  int height;
};

constexpr Size kSizes[] = {{1440, 900}, {1100, 740}};

// Every state, by the name its benchmark carries.
struct NamedState {
  const char* name;
  GameState state;
};
constexpr NamedState kStates[] = {
    {"MENU", GameState::kMenu},
    {"PLAYING", GameState::kPlaying},
    {"FEEDBACK", GameState::kFeedback},
    {"LEVEL_COMPLETE", GameState::kLevelComplete},
    {"GAME_COMPLETE", GameState::kGameComplete},
    {"LICENSE", GameState::kLicense},
    {"PROGRESS", GameState::kProgress},
};

void frame_cost(benchmark::State& st, Size size, GameState state, bool redrawn) {
  DesktopGame& g = kept_game(size.width, size.height, state);
  if (g.game().current_state() != state) {
    st.SkipWithError("the state was not reached");
    return;
  }
  // A right answer's feedback lasts 72 frames; its message is kept on show (a
  // wrong answer's stays by itself).
  auto hold_state = [&] {
    if (state == GameState::kFeedback && g.peer().feedback_timer() == 1) {
      g.peer().feedback_timer() = g.peer().feedback_frames();
    }
  };
  hold_state();
  g.frame();  // the frame on show is now this state's
  const int presented_before = presented_frames(g.screen());
  for (auto _ : st) {
    hold_state();
    if (redrawn) force_redraw(g.screen());
    g.frame();
  }
  if (g.game().current_state() != state) st.SkipWithError("the state changed while measuring");
  const int presented = presented_frames(g.screen());
  // Share of the frames that were drawn and presented (1 where every frame is).
  st.counters["presented"] = presented < 0 ? 1.0
                                           : static_cast<double>(presented - presented_before) /
                                                 static_cast<double>(st.iterations());
}

// Alternately Down and Up on a question: the focus ring moves between two
// options, so each frame differs from the one on show in a few calls.
void focus_move(benchmark::State& st, Size size) {
  DesktopGame& g = kept_game(size.width, size.height, GameState::kPlaying);
  if (g.game().current_state() != GameState::kPlaying) {
    st.SkipWithError("the state was not reached");
    return;
  }
  const int presented_before = presented_frames(g.screen());
  bool down = true;
  for (auto _ : st) {
    g.peer().input_guard_frames() = 0;
    DesktopGame::key(down ? SDLK_DOWN : SDLK_UP);
    down = !down;
    g.frame();
  }
  if (g.game().current_state() != GameState::kPlaying) st.SkipWithError("the state changed while measuring");
  const int presented = presented_frames(g.screen());
  st.counters["presented"] = presented < 0 ? 1.0
                                           : static_cast<double>(presented - presented_before) /
                                                 static_cast<double>(st.iterations());
}

const struct Registrar {
  Registrar() {
    for (const Size size : kSizes) {
      for (const NamedState& name : kStates) {
        for (const bool redrawn : {false, true}) {
          const std::string label = "frame/" + std::string(name.name) + "/" + std::to_string(size.width) +
                                    "x" + std::to_string(size.height) + (redrawn ? "/redrawn" : "/steady");
          benchmark::RegisterBenchmark(label.c_str(), frame_cost, size, name.state, redrawn)
              ->Unit(benchmark::kMicrosecond);
        }
      }
      const std::string label =
          "frame/PLAYING/" + std::to_string(size.width) + "x" + std::to_string(size.height) + "/focus";
      benchmark::RegisterBenchmark(label.c_str(), focus_move, size)->Unit(benchmark::kMicrosecond);
    }
  }
} registrar;

}  // namespace
}  // namespace boralmi::bench
