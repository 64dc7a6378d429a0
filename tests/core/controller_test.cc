#include <gtest/gtest.h>

#include <limits>

#include "core/game_fixture.h"
#include "support/fake_media.h"

namespace boralmi {
namespace {

using State = GameState;

TEST(Layout, FourOptionsInOneColumn) {
  struct Case {
    int width, height;
    Rect board, prompt;
    std::vector<int> tops;
    int button_width, button_height;
  } cases[] = {
      {1440, 900, {160, 130, 1120, 172}, {188, 150, 1064, 132}, {328, 467, 606, 745}, 1120, 115},
      {1100, 740, {40, 130, 1020, 172}, {68, 150, 964, 132}, {328, 427, 526, 625}, 1020, 75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    FakeMedia media;
    Game game(media, make_screen_config(c.width, c.height));
    game._layout(4);
    EXPECT_EQ(game.board_rect, c.board);
    EXPECT_EQ(game.prompt_rect, c.prompt);
    ASSERT_EQ(game.option_rects.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(game.option_rects[i], (Rect{c.board.x, c.tops[i], c.button_width, c.button_height}));
    }
    EXPECT_EQ(game.option_rects.back().bottom(), c.height - 40);
  }
}

TEST(Layout, EveryPossibleHeightFillsTheScreen) {
  FakeMedia media;
  for (int h = 740; h <= 900; ++h) {
    Game game(media, make_screen_config(1440, h));
    game._layout(4);
    EXPECT_EQ(game.option_rects[0].height, (h - 438) / 4) << h;
    EXPECT_EQ(game.board_rect.height, 170 + (h - 438) % 4) << h;
    EXPECT_EQ(game.option_rects[3].bottom(), h - 40) << h;
  }
}

TEST(Layout, TwoColumnEngineDefaultFillsRowsLeftToRight) {
  FakeMedia media;
  ChoiceGame engine(media, make_screen_config(1440, 900));
  EXPECT_EQ(media.window_caption, "인지 훈련");
  engine._layout(4);
  ASSERT_EQ(engine.option_rects.size(), 4u);
  EXPECT_EQ(engine.option_rects[0],
            (Rect{160, engine.option_rects[0].y, 548, engine.option_rects[0].height}));
  EXPECT_EQ(engine.option_rects[1].x, 160 + 548 + 24);
  EXPECT_EQ(engine.option_rects[2].y, engine.option_rects[0].bottom() + 24);
}

TEST(Construction, GameOpensResizableWindowWithItsCaptionAndNoSession) {
  FakeMedia media;
  Game game(media, make_screen_config(1440, 900));
  EXPECT_EQ(media.window_caption, "보랄미");
  EXPECT_TRUE(media.window_resizable);
  EXPECT_EQ(game.state, State::kMenu);
  EXPECT_FALSE(game.session_active);
  EXPECT_EQ(game.session_logger.game_key, "halvek_66_price_compare");
  FakeMedia browser(true, "emscripten");
  Game web(browser, make_screen_config(1440, 900));
  EXPECT_FALSE(browser.window_resizable);
}

TEST_F(SdlGameTest, SpaceStartsLevelOneWithFreshTotalsAndSession) {
  push_key(SDLK_SPACE);
  frame();
  EXPECT_EQ(game_->state, State::kPlaying);
  EXPECT_TRUE(game_->session_active);
  EXPECT_EQ(game_->total_score, 0);
  EXPECT_EQ(game_->total_trials, 0);
  const LevelInfo info = game_->level_manager.get_level_info();
  EXPECT_EQ(info.level, 1);
  EXPECT_EQ(info.question, 1);
  EXPECT_EQ(info.score, 0);
  EXPECT_EQ(game_->keyboard_focus_index, 0);
}

// Which keys act in which state: each row starts from a state, presses one key
// and names the state that follows.
TEST_F(SdlGameTest, KeyTransitions) {
  struct Case {
    const char* name;
    std::function<void(SdlGameTest&)> reach;
    SDL_Keycode key;
    State expected;
  };
  auto menu = [](SdlGameTest&) {};
  auto playing = [](SdlGameTest& t) {
    push_key(SDLK_SPACE);
    t.frame();
  };
  auto feedback = [](SdlGameTest& t) {
    push_key(SDLK_SPACE);
    t.frame();
    push_key(SDLK_RETURN);
    t.frame();
  };
  auto level_complete = [](SdlGameTest& t) {
    push_key(SDLK_SPACE);
    t.frame();
    for (int i = 0; i < TRIALS_PER_LEVEL; ++i) t.answer_and_wait();
  };
  auto license = [](SdlGameTest& t) {
    push_key(SDLK_i);
    t.frame();
  };
  const Case cases[] = {
      {"menu I", menu, SDLK_i, State::kLicense},
      {"menu Return", menu, SDLK_RETURN, State::kPlaying},
      {"menu Escape", menu, SDLK_ESCAPE, State::kMenu},
      {"menu keypad Enter", menu, SDLK_KP_ENTER, State::kMenu},
      {"menu Down", menu, SDLK_DOWN, State::kMenu},
      {"playing Escape", playing, SDLK_ESCAPE, State::kMenu},
      {"playing I", playing, SDLK_i, State::kPlaying},
      {"playing Space", playing, SDLK_SPACE, State::kFeedback},
      {"playing keypad Enter", playing, SDLK_KP_ENTER, State::kPlaying},
      {"feedback Escape", feedback, SDLK_ESCAPE, State::kMenu},
      {"feedback Return", feedback, SDLK_RETURN, State::kFeedback},
      {"level complete Return", level_complete, SDLK_RETURN, State::kPlaying},
      {"level complete Escape", level_complete, SDLK_ESCAPE, State::kLevelComplete},
      {"level complete I", level_complete, SDLK_i, State::kLevelComplete},
      {"license Escape", license, SDLK_ESCAPE, State::kMenu},
      {"license Space", license, SDLK_SPACE, State::kLicense},
      {"license I", license, SDLK_i, State::kLicense},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open_game(1440, 900);
    c.reach(*this);
    push_key(c.key);
    frame();
    EXPECT_EQ(game_->state, c.expected);
  }
}

TEST_F(SdlGameTest, HeldKeyActsOnce) {
  push_key(SDLK_SPACE);
  frame();
  push_key(SDLK_DOWN);
  push_key(SDLK_DOWN, true);
  push_key(SDLK_DOWN, true);
  frame();
  EXPECT_EQ(game_->keyboard_focus_index, 1);
  push_key(SDLK_RETURN, true);
  frame();
  EXPECT_EQ(game_->state, State::kPlaying);
}

TEST_F(SdlGameTest, ArrowsMoveFocusInOneColumnAndStopAtEnds) {
  push_key(SDLK_SPACE);
  frame();
  const SDL_Keycode keys[] = {SDLK_UP,    SDLK_DOWN, SDLK_DOWN, SDLK_LEFT,
                              SDLK_RIGHT, SDLK_DOWN, SDLK_DOWN, SDLK_UP};
  const int expected[] = {0, 1, 2, 2, 2, 3, 3, 2};
  for (size_t i = 0; i < std::size(keys); ++i) {
    push_key(keys[i]);
    frame();
    EXPECT_EQ(game_->keyboard_focus_index, expected[i]) << "after key " << i;
  }
}

TEST_F(SdlGameTest, ReturnAnswersFocusedOptionAndCountsIt) {
  push_key(SDLK_SPACE);
  frame();
  const int right = game_->level_manager.get_current_trial()->correct_index;
  for (int i = 0; i < right; ++i) push_key(SDLK_DOWN);
  push_key(SDLK_RETURN);
  frame();
  EXPECT_EQ(game_->state, State::kFeedback);
  EXPECT_EQ(game_->feedback_text, "맞았습니다.");
  EXPECT_EQ(game_->feedback_color, colors::SUCCESS);
  EXPECT_EQ(game_->total_score, 1);
  EXPECT_EQ(game_->total_trials, 1);
  EXPECT_EQ(metric("correct_actions"), 1);
  EXPECT_EQ(metric("score"), 1);
}

TEST_F(SdlGameTest, WrongAnswerShowsErrorMessage) {
  push_key(SDLK_SPACE);
  frame();
  const int wrong = (game_->level_manager.get_current_trial()->correct_index + 1) % 4;
  for (int i = 0; i < wrong; ++i) push_key(SDLK_DOWN);
  push_key(SDLK_SPACE);
  frame();
  EXPECT_EQ(game_->feedback_text, "값을 다시 견주어 보세요.");
  EXPECT_EQ(game_->feedback_color, colors::ERROR);
  EXPECT_EQ(game_->total_score, 0);
  EXPECT_EQ(metric("wrong_actions"), 1);
}

TEST_F(SdlGameTest, FeedbackLasts72FramesThenNextTrialWithFocusOnFirst) {
  push_key(SDLK_SPACE);
  frame();
  push_key(SDLK_DOWN);
  push_key(SDLK_RETURN);
  frame();  // the frame of the answer makes the first decrement
  EXPECT_EQ(game_->feedback_timer, FEEDBACK_DURATION - 1);
  frames(FEEDBACK_DURATION - 2);
  EXPECT_EQ(game_->state, State::kFeedback);
  EXPECT_EQ(game_->feedback_timer, 1);
  frame();
  EXPECT_EQ(game_->state, State::kPlaying);
  EXPECT_EQ(game_->level_manager.get_level_info().question, 2);
  EXPECT_EQ(game_->keyboard_focus_index, 0);
}

TEST_F(SdlGameTest, PointerAnswersOptionUnderItAndIgnoresGapsAndOtherButtons) {
  push_click(5, 5);  // anywhere in the menu starts
  frame();
  ASSERT_EQ(game_->state, State::kPlaying);
  push_click(720, 460);  // the gap between the first two options
  push_click(720, 620, SDL_BUTTON_RIGHT);
  frame();
  EXPECT_EQ(game_->state, State::kPlaying);
  push_click(720, 620);  // option 2
  frame();
  EXPECT_EQ(game_->state, State::kFeedback);
  EXPECT_EQ(game_->keyboard_focus_index, 0);  // the pointer does not move the focus
  EXPECT_EQ(game_->level_manager.score, game_->level_manager.trials[0].correct_index == 2 ? 1 : 0);
  push_click(720, 400);  // ignored during the feedback
  frame();
  EXPECT_EQ(game_->total_trials, 1);
}

TEST_F(SdlGameTest, TouchAnswersWithNormalisedPosition) {
  push_finger(0.5f, 0.5f);
  frame();
  ASSERT_EQ(game_->state, State::kPlaying);
  push_finger(0.5f, 760.0f / 900.0f);  // option 3
  frame();
  EXPECT_EQ(game_->state, State::kFeedback);
  EXPECT_EQ(game_->total_trials, 1);
}

TEST_F(SdlGameTest, TwoPressesInOneFrameActInOrder) {
  push_click(720, 385);
  push_click(720, 385);
  frame();
  EXPECT_EQ(game_->state, State::kFeedback);
  EXPECT_EQ(game_->total_trials, 1);
}

TEST_F(SdlGameTest, WheelScrollsGuideOnlyAndNeverBelowZero) {
  push_wheel(-3);  // ignored in the menu
  frame();
  EXPECT_EQ(game_->license_scroll_offset, 0);
  push_key(SDLK_i);
  push_wheel(-3);
  push_wheel(1);
  frame();
  EXPECT_EQ(game_->license_scroll_offset, 2);
  push_wheel(5);
  frame();
  EXPECT_EQ(game_->license_scroll_offset, 0);
  push_wheel(-500);
  frame();
  EXPECT_EQ(game_->license_scroll_offset, 500);
  push_wheel(std::numeric_limits<int>::min());  // no overflow, however far it turns
  push_wheel(std::numeric_limits<int>::min());
  frame();
  EXPECT_GT(game_->license_scroll_offset, 500);
  push_wheel(std::numeric_limits<int>::max());
  frame();
  EXPECT_EQ(game_->license_scroll_offset, 0);
  push_wheel(-500);
  frame();
  push_click(10, 10);  // a press leaves the guide; the offset stays
  frame();
  EXPECT_EQ(game_->state, State::kMenu);
  push_key(SDLK_i);
  frame();
  EXPECT_EQ(game_->license_scroll_offset, 500);
}

TEST_F(SdlGameTest, WholeGameWritesOneCompletedRow) {
  push_key(SDLK_SPACE);
  frame();
  int expected_correct = 0;
  for (int level = 0; level < TOTAL_LEVELS; ++level) {
    for (int t = 0; t < TRIALS_PER_LEVEL; ++t) {
      ASSERT_EQ(game_->state, State::kPlaying) << level << "/" << t;
      // Right on even trials, option 0 otherwise.
      int choice = 0;
      if (t % 2 == 0) choice = game_->level_manager.get_current_trial()->correct_index;
      if (choice == game_->level_manager.get_current_trial()->correct_index) {
        ++expected_correct;
      }
      for (int i = 0; i < choice; ++i) push_key(SDLK_DOWN);
      answer_and_wait();
    }
    if (level < TOTAL_LEVELS - 1) {
      ASSERT_EQ(game_->state, State::kLevelComplete);
      EXPECT_EQ(game_->summary_lines.size(), 1u);
      EXPECT_EQ(game_->summary_lines[0].rfind("이번 단계 점수 ", 0), 0u);
      EXPECT_TRUE(rows().empty());
      push_key(SDLK_SPACE);
      frame();
    }
  }
  ASSERT_EQ(game_->state, State::kGameComplete);
  EXPECT_FALSE(game_->session_active);
  EXPECT_EQ(game_->total_trials, 100);
  EXPECT_EQ(game_->total_score, expected_correct);
  auto data = rows();
  ASSERT_EQ(data.size(), 1u);
  const CsvRecord& row = data[0];
  ASSERT_EQ(row.size(), 12u);
  EXPECT_EQ(row[0], "halvek_66_price_compare");
  EXPECT_EQ(row[1], "completed");
  EXPECT_EQ(row[5], "ko");
  EXPECT_EQ(row[6], "0");
  EXPECT_EQ(std::stoi(row[7]) + std::stoi(row[8]), 100);
  EXPECT_EQ(row[7], std::to_string(expected_correct));
  EXPECT_EQ(row[11], row[7]);
  EXPECT_EQ(row[9], "0");
  EXPECT_EQ(row[10], "0");
  // Back to the menu; quitting there writes nothing more; the next game is a new session.
  push_key(SDLK_RETURN);
  frame();
  EXPECT_EQ(game_->state, State::kMenu);
  push_key(SDLK_SPACE);
  frame();
  EXPECT_EQ(game_->total_trials, 0);
  push_quit();
  EXPECT_FALSE(frame());
  EXPECT_EQ(rows().size(), 2u);
  EXPECT_EQ(rows()[1][1], "stopped");
}

// Quit in each state: the loop ends, and a row is written only while a session runs.
TEST_F(SdlGameTest, QuitPerState) {
  struct Case {
    const char* name;
    std::function<void(SdlGameTest&)> reach;
    size_t rows;
  };
  const Case cases[] = {
      {"menu", [](SdlGameTest&) {}, 0},
      {"license",
       [](SdlGameTest& t) {
         push_key(SDLK_i);
         t.frame();
       },
       0},
      {"playing",
       [](SdlGameTest& t) {
         push_key(SDLK_SPACE);
         t.frame();
       },
       1},
      {"feedback",
       [](SdlGameTest& t) {
         push_key(SDLK_SPACE);
         t.frame();
         push_key(SDLK_RETURN);
         t.frame();
       },
       1},
      {"level complete",
       [](SdlGameTest& t) {
         push_key(SDLK_SPACE);
         t.frame();
         for (int i = 0; i < TRIALS_PER_LEVEL; ++i) t.answer_and_wait();
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir_ / "session_logs");
    open_game(1440, 900);
    c.reach(*this);
    push_quit();
    push_key(SDLK_SPACE);  // dropped: the loop ends at the quit
    EXPECT_FALSE(frame());
    auto data = rows();
    ASSERT_EQ(data.size(), c.rows);
    if (c.rows == 1) {
      EXPECT_EQ(data[0][1], "stopped");
    }
    game_->shut_down_session();  // what the entry point does after the loop
    EXPECT_EQ(rows().size(), c.rows);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
}

TEST_F(SdlGameTest, EscapeDuringPlayWritesStoppedRowWithCounters) {
  push_key(SDLK_SPACE);
  frame();
  answer_and_wait();
  push_key(SDLK_ESCAPE);
  frame();
  EXPECT_EQ(game_->state, State::kMenu);
  auto data = rows();
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(data[0][1], "stopped");
  EXPECT_EQ(std::stoi(data[0][7]) + std::stoi(data[0][8]), 1);
}

TEST_F(SdlGameTest, NewGameAfterEscapeDuringFeedbackShowsNoOldMessage) {
  push_key(SDLK_SPACE);
  frame();
  push_key(SDLK_RETURN);
  frame();
  push_key(SDLK_ESCAPE);
  push_key(SDLK_SPACE);
  frame();
  EXPECT_EQ(game_->state, State::kPlaying);
  EXPECT_EQ(game_->feedback_timer, 0);
  EXPECT_EQ(game_->feedback_text, "");
  EXPECT_EQ(rows().size(), 1u);
}

TEST(BrowserBuild, FeedbackLasts60Frames) {
  FakeMedia media(true, "emscripten");
  Game game(media, make_screen_config(1440, 900));
  media.events = {InputEvent::key_down(Key::kSpace), InputEvent::key_down(Key::kReturn)};
  game.handle_events();
  EXPECT_EQ(game.feedback_timer, 60);
  for (int i = 0; i < 59; ++i) game.update();
  EXPECT_EQ(game.state, GameState::kFeedback);
  game.update();
  EXPECT_EQ(game.state, GameState::kPlaying);
}

}  // namespace
}  // namespace boralmi
