// The question screen's layout (the fitted sizes of the question and the
// answers) on the real fonts, and the making of a level's trials.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "bench_game.h"

namespace boralmi::bench {
namespace {

// The seeded game's trials whose questions have the fewest and the most lines.
struct Questions {
  Trial short_text;
  Trial four_lines;
};

const Questions& questions() {
  static const Questions found = [] {
    LevelManager levels(std::make_unique<Mt19937Random>(kSeed));
    Questions q;
    long fewest = 99;
    long most = 0;
    for (int level = 0; level < TOTAL_LEVELS; ++level) {
      levels.start_level(level);
      for (const Trial& trial : levels.trials()) {
        const long lines = std::count(trial.prompt.begin(), trial.prompt.end(), '\n') + 1;
        if (lines < fewest) {
          fewest = lines;
          q.short_text = trial;
        }
        if (lines > most) {
          most = lines;
          q.four_lines = trial;
        }
      }
    }
    return q;
  }();
  return found;
}

// The layout made once per trial. fresh: the game's font cache emptied before
// every layout, as for the first question a size is needed for; warm: the
// fonts and what they measured are kept.
void question_layout(benchmark::State& st, bool four_lines, bool fresh) {
  ChoiceGamePeer game(kept_game(1440, 900, GameState::kPlaying).game());
  const Trial& trial = four_lines ? questions().four_lines : questions().short_text;
  game.layout(trial);
  for (auto _ : st) {
    if (fresh) {
      st.PauseTiming();
      game.clear_font_cache();
      st.ResumeTiming();
    }
    game.layout(trial);
    benchmark::DoNotOptimize(game.question_font_size());
  }
  st.counters["size"] = game.question_font_size();
  st.counters["lines"] = static_cast<double>(std::count(trial.prompt.begin(), trial.prompt.end(), '\n') + 1);
}

void level_trials(benchmark::State& st) {
  LevelManager levels(std::make_unique<Mt19937Random>(kSeed));
  const int level = static_cast<int>(st.range(0));
  for (auto _ : st) {
    levels.start_level(level);
    benchmark::DoNotOptimize(levels.trials().data());
  }
}

const struct Registrar {
  Registrar() {
    for (const bool four : {false, true}) {
      for (const bool fresh : {true, false}) {
        const std::string label =
            std::string("question_layout/") + (four ? "four_lines" : "short") + (fresh ? "/fresh" : "/warm");
        auto* b = benchmark::RegisterBenchmark(label.c_str(), question_layout, four, fresh);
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
