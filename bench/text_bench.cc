// The fitted-question search on the real fonts, and the making of a level's trials.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "bench_game.h"

namespace boralmi::bench {
namespace {

// The seeded game's questions with the fewest and the most lines.
struct Questions {
  std::string short_text;
  std::string four_lines;
};

const Questions& questions() {
  static const Questions found = [] {
    LevelManager levels(std::make_unique<Mt19937Random>(kSeed));
    Questions q;
    long fewest = 99;
    long most = 0;
    for (int level = 0; level < TOTAL_LEVELS; ++level) {
      levels.start_level(level);
      for (const Trial& trial : levels.trials) {
        const long lines = std::count(trial.prompt.begin(), trial.prompt.end(), '\n') + 1;
        if (lines < fewest) {
          fewest = lines;
          q.short_text = trial.prompt;
        }
        if (lines > most) {
          most = lines;
          q.four_lines = trial.prompt;
        }
      }
    }
    return q;
  }();
  return found;
}

// fresh: the game's font cache emptied before every search, as in a game's
// first frame of the question; warm: the fonts and what they measured are kept.
void fitted_size(benchmark::State& st, bool four_lines, bool fresh) {
  ChoiceGamePeer game(kept_game(1440, 900, GameState::kPlaying).game());
  const std::string& text = four_lines ? questions().four_lines : questions().short_text;
  int size = game.fitted_font_size(game.prompt_rect(), text);
  for (auto _ : st) {
    if (fresh) {
      st.PauseTiming();
      game.font_cache().clear();
      st.ResumeTiming();
    }
    size = game.fitted_font_size(game.prompt_rect(), text);
    benchmark::DoNotOptimize(size);
  }
  st.counters["size"] = size;
  st.counters["lines"] = static_cast<double>(std::count(text.begin(), text.end(), '\n') + 1);
}

void level_trials(benchmark::State& st) {
  LevelManager levels(std::make_unique<Mt19937Random>(kSeed));
  const int level = static_cast<int>(st.range(0));
  for (auto _ : st) {
    levels.start_level(level);
    benchmark::DoNotOptimize(levels.trials.data());
  }
}

const struct Registrar {
  Registrar() {
    for (const bool four : {false, true}) {
      for (const bool fresh : {true, false}) {
        const std::string label =
            std::string("fitted_font_size/") + (four ? "four_lines" : "short") + (fresh ? "/fresh" : "/warm");
        auto* b = benchmark::RegisterBenchmark(label.c_str(), fitted_size, four, fresh);
        b->Unit(benchmark::kMicrosecond);
        // Each fresh run opens every tried size anew; a few dozen runs suffice.
        if (fresh) b->Iterations(40);
      }
    }
    benchmark::RegisterBenchmark("LevelManager::start_level", level_trials)
        ->Arg(0)
        ->Arg(9)
        ->Arg(19)
        ->Unit(benchmark::kMicrosecond);
  }
} registrar;

}  // namespace
}  // namespace boralmi::bench
