// The progress figures from a long history: 10,000 games and their answers
// (about 150 MB of logs), generated once into a temporary folder. A pass reads
// the newest rows from the end of both files and computes every figure; the
// whole opening of the desktop's progress screen adds the view and one full
// draw of the screen on the SDL backend.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <span>

#include "bench_game.h"
#include "content/constants.h"
#include "content/levels.h"
#include "shared/answer_logger.h"
#include "shared/csv.h"
#include "shared/progress.h"
#include "shared/shared_session_logger.h"

namespace boralmi::bench {
namespace {

namespace fs = std::filesystem;
using std::chrono::system_clock;

constexpr int kGames = 10'000;
constexpr int kAnswersPerGame = TOTAL_LEVELS * TRIALS_PER_LEVEL;
constexpr uint32_t kHistorySeed = 20261216;

// Both logs of a player who has played for years, a few games a day; every
// tenth game stopped part-way. Removed at exit.
class LongHistory {
 public:
  static const LongHistory& get() {
    static const LongHistory history;
    return history;
  }
  ~LongHistory() { fs::remove_all(dir); }

  fs::path dir;
  fs::path sessions_csv, answers_csv;
  std::chrono::year_month_day today;
  system_clock::time_point ended;  // just after the last game
  long long answers = 0;
  uintmax_t bytes = 0;

 private:
  LongHistory() : dir(fs::temp_directory_path() / ("boralmi-bench-progress-" + std::to_string(::getpid()))) {
    fs::create_directories(dir);
    sessions_csv = dir / "halvek_66_price_compare_sessions.csv";
    answers_csv = dir / "halvek_66_price_compare_answers.csv";
    std::ofstream sessions(sessions_csv, std::ios::binary);
    std::ofstream answer_rows(answers_csv, std::ios::binary);
    sessions << csv_record(std::span<const std::string_view>(SESSION_LOG_COLUMNS));
    answer_rows << csv_record(std::span<const std::string_view>(ANSWER_LOG_COLUMNS));

    // Real questions: a pool of each level's trials, drawn by the game's own builders.
    Mt19937Random random(kHistorySeed);
    std::vector<std::vector<std::pair<TrialKind, Trial>>> pool(TOTAL_LEVELS);
    for (int level = 0; level < TOTAL_LEVELS; ++level) {
      const LevelConfig config = get_level_config(level);
      for (int n = 0; n < 50; ++n) {
        const TrialKind kind = config.kinds[static_cast<size_t>(n) % config.kinds.size()];
        pool[static_cast<size_t>(level)].emplace_back(kind, build_trial(kind, random, config));
      }
    }

    std::tm first{};
    first.tm_year = 2019 - 1900;
    first.tm_mday = 1;
    first.tm_hour = 9;
    first.tm_isdst = -1;
    system_clock::time_point now = system_clock::from_time_t(std::mktime(&first));
    for (int game = 0; game < kGames; ++game) {
      const system_clock::time_point started = now;
      const std::string key = format_local_time(started);
      const bool stopped = game % 10 == 9;
      const int asked = stopped ? random.integer(1, kAnswersPerGame - 1) : kAnswersPerGame;
      int right = 0;
      for (int n = 0; n < asked; ++n) {
        const auto& [kind, trial] =
            pool[static_cast<size_t>(n / TRIALS_PER_LEVEL)][static_cast<size_t>(random.integer(0, 49))];
        const int chosen =
            random.integer(0, 5) == 0 ? (trial.correct_index + 1) % OPTION_COUNT : trial.correct_index;
        AnswerRecord record{.session_started_at = key,
                            .answer_number = n + 1,
                            .level = 1 + n / TRIALS_PER_LEVEL,
                            .question = 1 + n % TRIALS_PER_LEVEL,
                            .kind = std::string(kind_name(kind)),
                            .options = trial.options,
                            .correct_option = trial.answer,
                            .chosen_option = trial.options[static_cast<size_t>(chosen)],
                            .correct = chosen == trial.correct_index,
                            .response_ms = random.integer(1200, 30000),
                            .input = AnswerInput::kMouse};
        for (size_t from = 0, to; from <= trial.prompt.size(); from = to + 1) {
          to = std::min(trial.prompt.find('\n', from), trial.prompt.size());
          record.prompt.push_back(trial.prompt.substr(from, to - from));
        }
        now += std::chrono::milliseconds(record.response_ms + 1200);
        answer_rows << answer_row(record, format_local_time(now));
        right += record.correct ? 1 : 0;
      }
      answers += asked;
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - started).count();
      const std::vector<std::string> row = {"halvek_66_price_compare",
                                            stopped ? "stopped" : "completed",
                                            key,
                                            format_local_time(now),
                                            std::to_string(seconds),
                                            "ko",
                                            "0",
                                            std::to_string(right),
                                            std::to_string(asked - right),
                                            "0",
                                            "0",
                                            std::to_string(right)};
      sessions << csv_record(row);
      now += std::chrono::hours(random.integer(1, 11));  // a few games a day
    }
    today = local_date(now);
    ended = now;
    sessions.close();
    answer_rows.close();
    bytes = fs::file_size(sessions_csv) + fs::file_size(answers_csv);
  }
};

// Drops the files' pages from the page cache, as after a restart (where the
// kernel honours it for the file system in use).
void drop_cached_pages(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fdatasync(fd);
  (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

void read_and_build(benchmark::State& st, bool cold) {
  const LongHistory& log = LongHistory::get();
  size_t games = 0;
  for (auto _ : st) {
    if (cold) {
      st.PauseTiming();
      drop_cached_pages(log.sessions_csv);
      drop_cached_pages(log.answers_csv);
      st.ResumeTiming();
    }
    const ProgressHistory history = read_progress_history(log.sessions_csv, log.answers_csv, log.today);
    const Progress progress = build_progress(history, log.today, TRIAL_KIND_NAMES);
    games = progress.games.size();
    benchmark::DoNotOptimize(progress.days.data());
  }
  st.counters["log_MB"] = static_cast<double>(log.bytes) / 1e6;
  st.counters["sessions"] = kGames;
  st.counters["answers"] = static_cast<double>(log.answers);
  st.counters["games_shown"] = static_cast<double>(games);
}

void progress_figures_warm(benchmark::State& st) { read_and_build(st, false); }
void progress_figures_cold(benchmark::State& st) { read_and_build(st, true); }

// The figures alone, from a history already read.
void progress_figures_build_only(benchmark::State& st) {
  const LongHistory& log = LongHistory::get();
  const ProgressHistory history = read_progress_history(log.sessions_csv, log.answers_csv, log.today);
  for (auto _ : st) {
    const Progress progress = build_progress(history, log.today, TRIAL_KIND_NAMES);
    benchmark::DoNotOptimize(progress.days.data());
  }
  st.counters["sessions_read"] = static_cast<double>(history.sessions.size());
  st.counters["answers_read"] = static_cast<double>(history.answers.size());
}

// The opening of the desktop's progress screen as R in the menu does it: both
// logs read, the figures, the view, and the screen drawn and presented in full
// at 1440 x 900 on the SDL backend (dummy video driver). The game's clock stands
// just after the history's last game, so the calendar's four weeks are read too.
void progress_screen_open(benchmark::State& st, bool cold) {
  const LongHistory& log = LongHistory::get();
  DesktopGame desktop(1440, 900,
                      SessionLogger::Options{.log_dir = log.dir, .wall = [&log] { return log.ended; }});
  Game& game = desktop.game();
  for (auto _ : st) {
    st.PauseTiming();
    // The rest after each change of screen, cut: the commands act at once.
    desktop.peer().input_guard_frames() = 0;
    game.apply(Command::press(ScreenButton::kMenu));
    desktop.peer().input_guard_frames() = 0;
    if (cold) {
      drop_cached_pages(log.sessions_csv);
      drop_cached_pages(log.answers_csv);
    }
    force_redraw(desktop.screen());
    st.ResumeTiming();
    game.apply(Command::press(ScreenButton::kProgress));
    game.draw();
  }
  st.counters["games_shown"] = static_cast<double>(desktop.peer().progress_view().games.size());
  st.counters["presented"] =
      static_cast<double>(presented_frames(desktop.screen())) / static_cast<double>(st.iterations());
}

void progress_screen_warm(benchmark::State& st) { progress_screen_open(st, false); }
void progress_screen_cold(benchmark::State& st) { progress_screen_open(st, true); }

BENCHMARK(progress_screen_warm)->Name("progress/open_screen/page_cache_warm")->Unit(benchmark::kMillisecond);
BENCHMARK(progress_screen_cold)->Name("progress/open_screen/pages_dropped")->Unit(benchmark::kMillisecond);

BENCHMARK(progress_figures_warm)
    ->Name("progress/read_and_build/page_cache_warm")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(progress_figures_cold)
    ->Name("progress/read_and_build/pages_dropped")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(progress_figures_build_only)->Name("progress/build_only")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace boralmi::bench
