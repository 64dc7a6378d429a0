// Moving the last game of a long history from the unnamed player's logs to a
// named player's, as "다른 분의 기록으로 옮기기" does: logs of 300,000 and
// 1,000,000 answer rows (3,000 and 10,000 games of 100 answers), generated once
// into a folder on the disk the temporary directory is on (fsync is real
// there) and flushed to it. Each iteration times one move; the game is moved back, untimed,
// before the next one, so every move finds the same logs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <span>
#include <stdexcept>

#include "shared/answer_logger.h"
#include "shared/csv.h"
#include "shared/player_roster.h"
#include "shared/shared_session_logger.h"

namespace boralmi::bench {
namespace {

namespace fs = std::filesystem;
using std::chrono::system_clock;

constexpr std::string_view kGameKey = "halvek_66_price_compare";
constexpr int kAnswersPerGame = 100;

// The unnamed player's logs of `games` games and a player with no game yet.
class MoveHistory {
 public:
  static const MoveHistory& of(int games) {
    static std::map<int, MoveHistory> histories;
    auto [at, made] = histories.try_emplace(games);
    if (made) at->second.make(games);
    return at->second;
  }
  ~MoveHistory() {
    std::error_code ignored;
    if (!dir.empty()) fs::remove_all(dir, ignored);
  }

  fs::path dir;         // the log folder
  fs::path player_dir;  // the player's folder
  fs::path journal;
  uintmax_t bytes = 0;

 private:
  void make(int games) {
    dir = fs::temp_directory_path() /
          ("boralmi-bench-move-" + std::to_string(::getpid()) + "-" + std::to_string(games));
    fs::remove_all(dir);
    fs::create_directories(dir);
    PlayerRoster roster(dir);
    const RosterChange added = roster.add("김영희", "", "2026-01-01T09:00:00");
    if (!added.ok()) throw std::runtime_error("no player: " + added.error);
    player_dir = roster.log_dir_of(added.id);
    journal = roster.move_journal();
    std::ofstream sessions(dir / session_log_file_name(kGameKey), std::ios::binary);
    std::ofstream answers(dir / answer_log_file_name(kGameKey), std::ios::binary);
    sessions << csv_record(std::span<const std::string_view>(SESSION_LOG_COLUMNS));
    answers << csv_record(std::span<const std::string_view>(ANSWER_LOG_COLUMNS));
    system_clock::time_point now = system_clock::from_time_t(1546300800);  // 2019-01-01
    for (int game = 0; game < games; ++game) {
      const std::string started = format_local_time(now);
      for (int n = 0; n < kAnswersPerGame; ++n) {
        const AnswerRecord record{
            .session_started_at = started,
            .answer_number = n + 1,
            .level = 1 + n / 5,
            .question = 1 + n % 5,
            .kind = "cheaper",
            .prompt = {"두부 한 모는 1,200원, 콩나물 한 봉지는 900원입니다.", "어느 쪽이 더 쌀까요?"},
            .options = {"두부", "콩나물", "둘 다 같다", "알 수 없다"},
            .correct_option = "콩나물",
            .chosen_option = n % 6 == 0 ? "두부" : "콩나물",
            .correct = n % 6 != 0,
            .response_ms = 2000 + 37 * n,
            .input = AnswerInput::kMouse};
        now += std::chrono::seconds(4);
        answers << answer_row(record, format_local_time(now));
      }
      const std::vector<std::string> row = {std::string(kGameKey),
                                            "completed",
                                            started,
                                            format_local_time(now),
                                            "400",
                                            "ko",
                                            "20",
                                            "83",
                                            "17",
                                            "0",
                                            "0",
                                            "83"};
      sessions << csv_record(row);
      now += std::chrono::hours(5);
    }
    sessions.close();
    answers.close();
    // On the disk, as logs written long ago are: a move's own flush then
    // writes what the move changed, not the whole history.
    for (const std::string& name : {session_log_file_name(kGameKey), answer_log_file_name(kGameKey)}) {
      const int fd = ::open((dir / name).c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0 || ::fsync(fd) != 0) throw std::runtime_error("cannot flush " + name);
      ::close(fd);
    }
    bytes = fs::file_size(dir / session_log_file_name(kGameKey)) +
            fs::file_size(dir / answer_log_file_name(kGameKey));
  }
};

void move(const fs::path& journal, const fs::path& from, const fs::path& to) {
  MovedGame moved;
  const std::optional<std::string> error = move_last_game(journal, from, to, session_log_file_name(kGameKey),
                                                          answer_log_file_name(kGameKey), {}, &moved);
  if (error || moved.answers != kAnswersPerGame) throw std::runtime_error("not moved: " + error.value_or(""));
}

void last_game_moved(benchmark::State& st) {
  const int games = static_cast<int>(st.range(0));
  const MoveHistory& history = MoveHistory::of(games);
  for (auto _ : st) {
    move(history.journal, history.dir, history.player_dir);
    st.PauseTiming();
    move(history.journal, history.player_dir, history.dir);
    st.ResumeTiming();
  }
  st.counters["answer_rows"] = games * kAnswersPerGame;
  st.counters["log_MB"] = static_cast<double>(history.bytes) / 1e6;
}
BENCHMARK(last_game_moved)
    ->Arg(3'000)
    ->Arg(10'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

}  // namespace
}  // namespace boralmi::bench
