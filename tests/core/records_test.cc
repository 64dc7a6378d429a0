// What the real controller records of each answer, and what its progress
// screen reads back from both logs.
#include <gtest/gtest.h>

#include <chrono>

#include "core/game_fixture.h"
#include "shared/answer_logger.h"
#include "shared/progress.h"
#include "support/local_time.h"

namespace boralmi {
namespace {

using namespace std::chrono_literals;
using State = GameState;

class RecordsTest : public SdlGameTest {
 protected:
  // Both clocks move only when the test says; the games are played on 2026-12-16.
  void SetUp() override {
    steady_clock = [this] { return now_; };
    wall_clock = [this] { return local_time(2026, 12, 16, 10, 0, 0) + (now_ - kStart); };
    SdlGameTest::SetUp();
  }
  // The data records of the answers log (the header checked and left out).
  std::vector<CsvRecord> answer_rows() const {
    const auto records = parse_csv(read_file(answers_path()));
    EXPECT_TRUE(records.has_value());
    if (!records || records->empty()) return {};
    EXPECT_EQ((*records)[0], CsvRecord(ANSWER_LOG_COLUMNS.begin(), ANSWER_LOG_COLUMNS.end()));
    return {records->begin() + 1, records->end()};
  }
  // Ends the feedback (a wrong answer's waits for a press) and waits out the
  // next question's half second. The clock moves 400 ms between preparing the
  // next question and drawing it, which the answer time leaves out.
  void next_question() {
    settle();
    if (game_->current_state() == State::kFeedback) push_key(SDLK_RETURN);
    while (game_->current_state() == State::kFeedback) {
      game_->handle_events();
      game_->update();
      if (game_->current_state() == State::kPlaying) now_ += 400ms;
      game_->draw();
    }
    settle();
  }
  // Plays a game of `answers` answers, the first `right` of them right, and
  // stops it with Escape and the stop question's "그만하기".
  void play_and_stop(int answers, int right) {
    start_game();
    for (int i = 0; i < answers; ++i) {
      now_ += 3s;
      peer().set_right_answer(i < right ? 0 : 1);
      push_key(SDLK_RETURN);
      frame();
      next_question();
    }
    leave_game();
    now_ += 1min;
  }

  static constexpr std::chrono::steady_clock::time_point kStart{std::chrono::hours(1000)};
  std::chrono::steady_clock::time_point now_ = kStart;
};

// One row per answer, written at the answer, with the time from the question's
// first drawing and the input that gave it.
TEST_F(RecordsTest, EveryAnswerIsOneRowWithItsTimeAndInput) {
  struct Expected {
    Trial trial;
    int chosen;
    long long ms;
    const char* input;
  };
  std::vector<Expected> expected;
  const auto take = [&](int chosen, long long ms, const char* input) {
    expected.push_back({peer().current_trial(), chosen, ms, input});
  };

  start_game();
  take(0, 1500, "mouse");
  now_ += 1500ms;
  const Rect option_0 = peer().option_rects()[0];
  push_click(option_0.centerx(), option_0.centery());
  frame();
  ASSERT_EQ(answer_rows().size(), 1u) << "the row is written at the answer";
  next_question();

  take(2, 2500, "keyboard");
  now_ += 2500ms;
  push_key(SDLK_DOWN);
  push_key(SDLK_DOWN);
  push_key(SDLK_RETURN);
  frame();
  next_question();

  take(3, 1200, "mouse");
  now_ += 1200ms;
  const Rect option_3 = peer().option_rects()[3];
  push_click(option_3.centerx(), option_3.centery());
  frame();
  next_question();

  take(1, 3000, "touch");
  now_ += 3s;
  const Rect option_1 = peer().option_rects()[1];
  push_finger(static_cast<float>(option_1.centerx()) / 1440, static_cast<float>(option_1.centery()) / 900);
  frame();
  next_question();
  leave_game();

  const std::vector<CsvRecord> sessions = rows();
  ASSERT_EQ(sessions.size(), 1u);
  const std::vector<CsvRecord> answers = answer_rows();
  ASSERT_EQ(answers.size(), expected.size());
  int right = 0;
  for (size_t i = 0; i < answers.size(); ++i) {
    SCOPED_TRACE("answer " + std::to_string(i + 1));
    const CsvRecord& row = answers[i];
    const Expected& e = expected[i];
    const std::string joined_prompt = [&] {
      std::string text = e.trial.prompt;
      for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at))
        text.replace(at, 1, " / ");
      return text;
    }();
    const std::string joined_options = e.trial.options[0] + " | " + e.trial.options[1] + " | " +
                                       e.trial.options[2] + " | " + e.trial.options[3];
    const bool correct = e.chosen == e.trial.correct_index;
    right += correct ? 1 : 0;
    const CsvRecord want = {sessions[0][2],
                            std::to_string(i + 1),
                            "1",
                            std::to_string(i + 1),
                            "cheaper",
                            joined_prompt,
                            joined_options,
                            e.trial.answer,
                            e.trial.options[static_cast<size_t>(e.chosen)],
                            correct ? "1" : "0",
                            std::to_string(e.ms),
                            e.input,
                            row[12]};
    EXPECT_EQ(row, want);
    EXPECT_TRUE(log_date(row[12]).has_value()) << row[12];
    EXPECT_GE(row[12], sessions[0][2]);
  }
  EXPECT_EQ(sessions[0][7], std::to_string(right));
  EXPECT_EQ(sessions[0][8], std::to_string(4 - right));
}

// After two played games, "R" in the menu shows both, from the logs; Escape,
// Space, Return or a press go back to the menu.
TEST_F(RecordsTest, TwoPlayedGamesShowOnTheProgressScreen) {
  push_key(SDLK_r);
  frame();
  ASSERT_EQ(game_->current_state(), State::kProgress);
  EXPECT_TRUE(peer().progress_view().empty());
  settle();
  push_click(720, 450);
  frame();
  EXPECT_EQ(game_->current_state(), State::kMenu);
  settle();

  play_and_stop(3, 2);
  play_and_stop(2, 2);
  push_key(SDLK_r);
  frame();
  ASSERT_EQ(game_->current_state(), State::kProgress);
  const ProgressView& view = peer().progress_view();
  ASSERT_EQ(view.games.size(), 2u);
  EXPECT_EQ(view.games[0].share, "67%");  // 2 of 3 answers
  EXPECT_EQ(view.games[1].share, "100%");
  EXPECT_EQ(view.games[0].reached, "1단계까지");
  EXPECT_TRUE(view.games[0].stopped && view.games[1].stopped);
  EXPECT_EQ(view.games[0].time, "한 문제에 3.0초");
  EXPECT_EQ(view.kinds[0].recent, "80%");  // 4 of the 5 "cheaper" answers
  EXPECT_EQ(view.days.back().games, 2);
  EXPECT_EQ(view.days_heading, "지난 4주 동안 게임한 날: 하루");
  EXPECT_EQ(view.damaged, "");

  // Read when the screen opens, not per frame.
  std::filesystem::remove_all(dir_ / "session_logs");
  frames(3);
  EXPECT_EQ(peer().progress_view().games.size(), 2u);

  settle();
  push_key(SDLK_ESCAPE);
  frame();
  EXPECT_EQ(game_->current_state(), State::kMenu);
  settle();
  push_key(SDLK_r);
  frame();
  EXPECT_TRUE(peer().progress_view().empty()) << "the logs are read anew at each opening";
}

// A game whose rows the log folder refused (a full disk) went to the per-user
// folder; the next went back to the log folder. The past games show both.
TEST_F(RecordsTest, GamesOfTheLogFolderAndThePerUserFolderShowTogether) {
  fallback_dir = dir_ / "user data";
  open_game(1440, 900);
  // A folder where each log should be: the log folder takes no row.
  std::filesystem::create_directories(log_path());
  std::filesystem::create_directories(answers_path());
  play_and_stop(3, 2);
  ASSERT_TRUE(std::filesystem::exists(*fallback_dir / log_path().filename()));
  std::filesystem::remove(log_path());
  std::filesystem::remove(answers_path());
  play_and_stop(2, 2);
  ASSERT_EQ(rows().size(), 1u);

  push_key(SDLK_r);
  frame();
  const ProgressView& view = peer().progress_view();
  ASSERT_EQ(view.games.size(), 2u);
  EXPECT_EQ(view.games[0].share, "67%");
  EXPECT_EQ(view.games[1].share, "100%");
  EXPECT_EQ(view.games[0].time, "한 문제에 3.0초");  // its answers from the per-user folder
  EXPECT_EQ(view.damaged, "");
}

}  // namespace
}  // namespace boralmi
