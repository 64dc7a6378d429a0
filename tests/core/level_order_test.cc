// The two orders of levels a player can have: the fixed order, 1단계 to 20단계
// as always (every player's unless their form says otherwise), and the
// adaptive one, whose levels follow the player's answers; chosen in the
// player's form and kept with the player.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "core/game_fixture.h"
#include "shared/player_roster.h"

namespace boralmi {
namespace {

namespace fs = std::filesystem;

class LevelOrderTest : public PlayersGameTest {
 public:
  // Puts a player on the device's list, with the game closed, and opens it
  // again with them chosen.
  void add_player(std::string_view name, std::string_view code, LevelOrder levels) {
    game_.reset();
    PlayerRoster roster(dir_ / "session_logs");
    ASSERT_EQ(roster.load(), "");
    ASSERT_TRUE(roster.add(name, code, "2026-12-15T10:00:00", levels).ok());
    open_game(1440, 900);
    press(ScreenButton::kOtherPlayer);
    press(ScreenButton::kPlayer, 0);
    ASSERT_NE(game_->players().current(), nullptr);
    ASSERT_EQ(game_->players().current()->name, name);
  }
  // Answers the question on show right or wrong, and goes on.
  void answer(bool right) {
    const int correct = peer().level_manager().get_current_trial()->correct_index;
    const int choice = right ? correct : (correct + 1) % OPTION_COUNT;
    for (int i = 0; i < choice; ++i) push_key(SDLK_DOWN);
    answer_and_wait();
  }
  // Plays a level with `right` right answers of five (the first ones);
  // returns the level result's lines.
  std::vector<std::string> play_round(int right) {
    for (int t = 0; t < TRIALS_PER_LEVEL; ++t) answer(t < right);
    return peer().summary_lines();
  }
  // The player's answers log, the header left out.
  std::vector<CsvRecord> answer_rows(const fs::path& folder) const {
    auto records = parse_csv(read_file(folder / answers_path().filename()));
    EXPECT_TRUE(records.has_value());
    if (!records || records->empty()) return {};
    return {records->begin() + 1, records->end()};
  }
  fs::path own_folder() const { return dir_ / "session_logs" / "players" / game_->players().current()->id; }
  // The levels of the game's rounds, as its answers log says (one per five answers).
  std::vector<int> logged_levels(const std::vector<CsvRecord>& rows, size_t first_row) const {
    std::vector<int> levels;
    for (size_t i = first_row; i < rows.size(); i += TRIALS_PER_LEVEL) {
      levels.push_back(std::stoi(rows[i][2]));
      for (size_t j = i; j < i + TRIALS_PER_LEVEL && j < rows.size(); ++j) {
        EXPECT_EQ(rows[j][2], rows[i][2]) << "row " << j << ": a round is one level";
      }
    }
    return levels;
  }
};

TEST_F(LevelOrderTest, TheFixedOrderPlaysEveryLevelInTurnWithTheSameDraws) {
  // A study's player: the fixed order, whatever they answer.
  add_player("박철수", "S-001", LevelOrder::kFixed);
  EXPECT_EQ(game_->menu_view().start_line, "");
  EXPECT_FALSE(game_->menu_view().from_first);
  LevelManager same_seed(std::make_unique<Mt19937Random>(kSeed));
  start_game();
  for (int level = 0; level < TOTAL_LEVELS; ++level) {
    same_seed.start_level(level);
    for (int t = 0; t < TRIALS_PER_LEVEL; ++t) {
      ASSERT_EQ(game_->current_state(), GameState::kPlaying) << level << "/" << t;
      EXPECT_EQ(peer().current_trial().prompt, same_seed.trials()[static_cast<size_t>(t)].prompt)
          << "level " << level + 1 << ", question " << t + 1;
      answer(level % 2 == 0);  // all right, then all wrong: the fixed order does not follow
    }
    if (level < TOTAL_LEVELS - 1) {
      ASSERT_EQ(game_->current_state(), GameState::kLevelComplete);
      EXPECT_EQ(peer().summary_lines().size(), 1u) << "the fixed order says nothing of the next level";
      press(ScreenButton::kNext);
    }
  }
  ASSERT_EQ(game_->current_state(), GameState::kGameComplete);
  const std::vector<CsvRecord> answers = answer_rows(own_folder());
  ASSERT_EQ(answers.size(), 100u);
  std::vector<int> in_turn(TOTAL_LEVELS);
  for (int i = 0; i < TOTAL_LEVELS; ++i) in_turn[static_cast<size_t>(i)] = i + 1;
  EXPECT_EQ(logged_levels(answers, 0), in_turn);
}

TEST_F(LevelOrderTest, TheAdaptiveOrderFollowsEachRoundAndTheNextGameStartsHigher) {
  add_player("김영희", "", LevelOrder::kAdaptive);
  // A new player starts at 1단계, with nothing lower to offer.
  EXPECT_EQ(game_->menu_view().start_line, "1단계부터 시작합니다");
  EXPECT_FALSE(game_->menu_view().from_first);

  // Up on five, again on four, down on three, two down on two or fewer, over twenty rounds.
  const int rights[TOTAL_LEVELS] = {5, 5, 5, 4, 3, 2, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
  const std::vector<int> path = {1, 2, 3, 4, 4, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  start_game();
  for (int round = 0; round < TOTAL_LEVELS; ++round) {
    ASSERT_EQ(game_->current_state(), GameState::kPlaying) << "round " << round + 1;
    const std::vector<std::string> lines = play_round(rights[round]);
    if (round == TOTAL_LEVELS - 1) break;
    ASSERT_EQ(game_->current_state(), GameState::kLevelComplete) << "round " << round + 1;
    ASSERT_EQ(lines.size(), 2u);
    const int next = path[static_cast<size_t>(round) + 1];
    const std::string said = next == path[static_cast<size_t>(round)]
                                 ? std::to_string(next) + "단계를 한 번 더 합니다."
                                 : "다음은 " + std::to_string(next) + "단계입니다.";
    EXPECT_EQ(lines[1], said) << "round " << round + 1;
    press(ScreenButton::kNext);
  }
  // Twenty rounds of five, one completed session row, as in the fixed order.
  ASSERT_EQ(game_->current_state(), GameState::kGameComplete);
  std::vector<CsvRecord> answers = answer_rows(own_folder());
  ASSERT_EQ(answers.size(), 100u);
  EXPECT_EQ(logged_levels(answers, 0), path);
  const auto sessions = parse_csv(read_file(own_folder() / log_path().filename()));
  ASSERT_TRUE(sessions.has_value());
  ASSERT_EQ(sessions->size(), 2u);
  EXPECT_EQ((*sessions)[1][1], "completed");
  EXPECT_EQ((*sessions)[1][7], "94");

  // The menu, and after a restart too: one below 14단계, the highest played with four or more right.
  push_key(SDLK_RETURN);
  frame();
  settle();
  ASSERT_EQ(game_->current_state(), GameState::kMenu);
  EXPECT_EQ(game_->menu_view().start_line, "13단계부터 시작합니다");
  open_game(1440, 900);
  ASSERT_EQ(game_->players().current()->levels, LevelOrder::kAdaptive);
  EXPECT_EQ(game_->menu_view().start_line, "13단계부터 시작합니다");
  ASSERT_TRUE(game_->menu_view().from_first);

  // "1단계부터 하기" starts at 1단계 instead; left at once, it changes nothing.
  press(ScreenButton::kStartFirst);
  EXPECT_EQ(peer().level_manager().get_level_info().level, 1);
  answer(true);
  leave_game();
  EXPECT_EQ(game_->menu_view().start_line, "13단계부터 시작합니다");

  // All right from 13단계: up to 20단계, where it stays.
  start_game();
  for (int round = 0; round < TOTAL_LEVELS; ++round) {
    const std::vector<std::string> lines = play_round(5);
    if (round == TOTAL_LEVELS - 1) break;
    if (round >= 7) {
      EXPECT_EQ(lines.back(), "20단계를 한 번 더 합니다.") << "round " << round + 1;
    }
    press(ScreenButton::kNext);
  }
  ASSERT_EQ(game_->current_state(), GameState::kGameComplete);
  answers = answer_rows(own_folder());
  ASSERT_EQ(answers.size(), 201u);  // with the one answer of the game left at 1단계
  std::vector<int> climb = {13, 14, 15, 16, 17, 18, 19};
  climb.resize(TOTAL_LEVELS, 20);
  EXPECT_EQ(logged_levels(answers, 101), climb);
}

TEST_F(LevelOrderTest, TheFormChoosesTheOrderAndKeepsIt) {
  press(ScreenButton::kOtherPlayer);
  press(ScreenButton::kAddPlayer);
  ASSERT_EQ(game_->current_state(), GameState::kNewPlayer);
  EXPECT_EQ(peer().player_form().levels, LevelOrder::kFixed) << "the fixed order is every new player's";
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::strcpy(text.text.text, "김영희");
  SDL_PushEvent(&text);
  frame();
  press(ScreenButton::kLevelOrder);
  EXPECT_EQ(peer().player_form().levels, LevelOrder::kAdaptive);
  EXPECT_EQ(peer().player_form().name, "김영희") << "the press keeps what was typed";
  push_key(SDLK_RETURN);
  frame();
  settle();
  ASSERT_EQ(game_->current_state(), GameState::kPlayers);
  press(ScreenButton::kPlayer, 0);
  ASSERT_NE(game_->players().current(), nullptr);
  EXPECT_EQ(game_->players().current()->levels, LevelOrder::kAdaptive);
  EXPECT_EQ(game_->menu_view().start_line, "1단계부터 시작합니다");

  // Changed back in the form: the fixed order, and the menu as it always was.
  press(ScreenButton::kOtherPlayer);
  press(ScreenButton::kEditPlayer);
  ASSERT_EQ(peer().player_form().levels, LevelOrder::kAdaptive);
  press(ScreenButton::kLevelOrder);
  press(ScreenButton::kSaveChanges);
  ASSERT_EQ(game_->current_state(), GameState::kMenu);
  EXPECT_EQ(game_->players().current()->levels, LevelOrder::kFixed);
  EXPECT_EQ(game_->menu_view().start_line, "");
  PlayerRoster roster(dir_ / "session_logs");
  ASSERT_EQ(roster.load(), "");
  ASSERT_EQ(roster.players().size(), 1u);
  EXPECT_EQ(roster.players()[0].levels, LevelOrder::kFixed);
}

}  // namespace
}  // namespace boralmi
