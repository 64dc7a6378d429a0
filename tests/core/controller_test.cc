#include <gtest/gtest.h>

#include <limits>

#include "core/game_fixture.h"
#include "support/fake_media.h"

namespace boralmi {
namespace {

using State = GameState;

// The layout of four options: this game's single column on the largest and the
// smallest screen, and the engine's default of two columns.
TEST(Layout, FourOptions) {
  struct Case {
    const char* name;
    int width, height;
    bool engine_default;  // ChoiceGame's two columns instead of Game's one
    Rect board, prompt;
    std::vector<Rect> options;
  } cases[] = {
      {"one column, 1440 x 900",
       1440,
       900,
       false,
       {160, 130, 1120, 172},
       {188, 150, 1064, 132},
       {{160, 328, 1120, 115}, {160, 467, 1120, 115}, {160, 606, 1120, 115}, {160, 745, 1120, 115}}},
      {"one column, 1100 x 740",
       1100,
       740,
       false,
       {40, 130, 1020, 172},
       {68, 150, 964, 132},
       {{40, 328, 1020, 75}, {40, 427, 1020, 75}, {40, 526, 1020, 75}, {40, 625, 1020, 75}}},
      // Two rows of buttons at their largest height (126); the board takes the rest up to its limit (380).
      {"two columns, 1440 x 900",
       1440,
       900,
       true,
       {160, 130, 1120, 380},
       {188, 150, 1064, 340},
       {{160, 536, 548, 126}, {732, 536, 548, 126}, {160, 686, 548, 126}, {732, 686, 548, 126}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMedia media;
    std::unique_ptr<ChoiceGame> game;
    if (c.engine_default) {
      game = std::make_unique<ChoiceGame>(media, make_screen_config(c.width, c.height), kDesktopHost);
    } else {
      game = std::make_unique<Game>(media, make_screen_config(c.width, c.height), kDesktopHost);
    }
    ChoiceGamePeer peer(*game);
    peer.layout(4);
    EXPECT_EQ(peer.board_rect(), c.board);
    EXPECT_EQ(peer.prompt_rect(), c.prompt);
    EXPECT_EQ(peer.option_rects(), c.options);
  }
}

TEST(Layout, EveryPossibleHeightFillsTheScreen) {
  FakeMedia media;
  for (int h = 740; h <= 900; ++h) {
    Game game(media, make_screen_config(1440, h), kDesktopHost);
    ChoiceGamePeer peer(game);
    peer.layout(4);
    EXPECT_EQ(peer.option_rects()[0].height, (h - 438) / 4) << h;
    EXPECT_EQ(peer.board_rect().height, 170 + (h - 438) % 4) << h;
    EXPECT_EQ(peer.option_rects()[3].bottom(), h - 40) << h;
  }
}

// What the entry point sets: the desktop window is resizable and the feedback
// lasts 72 frames; the browser's canvas is not, and its feedback lasts 60.
TEST(Construction, WindowCaptionResizabilityAndNoSessionYet) {
  EXPECT_EQ(kDesktopHost.feedback_frames, 72);
  EXPECT_EQ(kBrowserHost.feedback_frames, 60);
  struct Case {
    const char* name;
    HostSettings host;
    bool engine_default;
    const char* caption;
    bool resizable;
  } cases[] = {
      {"desktop game", kDesktopHost, false, "보랄미", true},
      {"browser game", kBrowserHost, false, "보랄미", false},
      {"engine default", kDesktopHost, true, "인지 훈련", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMedia media;
    std::unique_ptr<ChoiceGame> game;
    if (c.engine_default) {
      game = std::make_unique<ChoiceGame>(media, make_screen_config(1440, 900), c.host);
    } else {
      game = std::make_unique<Game>(media, make_screen_config(1440, 900), c.host);
    }
    EXPECT_EQ(media.init_calls, 1);
    EXPECT_EQ(media.window_caption, c.caption);
    EXPECT_EQ(media.window_resizable, c.resizable);
    EXPECT_EQ(game->current_state(), State::kMenu);
    EXPECT_FALSE(game->session_running());
    EXPECT_EQ(ChoiceGamePeer(*game).session_logger().game_key,
              c.engine_default ? "choice_game" : "halvek_66_price_compare");
  }
}

TEST_F(SdlGameTest, SpaceStartsLevelOneWithFreshTotalsAndSession) {
  push_key(SDLK_SPACE);
  frame();
  EXPECT_EQ(game_->current_state(), State::kPlaying);
  EXPECT_TRUE(game_->session_running());
  EXPECT_EQ(peer().total_score(), 0);
  EXPECT_EQ(peer().total_trials(), 0);
  const LevelInfo info = peer().level_manager().get_level_info();
  EXPECT_EQ(info.level, 1);
  EXPECT_EQ(info.question, 1);
  EXPECT_EQ(info.score, 0);
  EXPECT_EQ(peer().keyboard_focus_index(), 0);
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
  auto progress = [](SdlGameTest& t) {
    push_key(SDLK_r);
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
      {"license R", license, SDLK_r, State::kLicense},
      {"menu R", menu, SDLK_r, State::kProgress},
      {"playing R", playing, SDLK_r, State::kPlaying},
      {"progress Escape", progress, SDLK_ESCAPE, State::kMenu},
      {"progress Space", progress, SDLK_SPACE, State::kMenu},
      {"progress Return", progress, SDLK_RETURN, State::kMenu},
      {"progress I", progress, SDLK_i, State::kProgress},
      {"progress R", progress, SDLK_r, State::kProgress},
      {"progress Down", progress, SDLK_DOWN, State::kProgress},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open_game(1440, 900);
    c.reach(*this);
    push_key(c.key);
    frame();
    EXPECT_EQ(game_->current_state(), c.expected);
  }
}

TEST_F(SdlGameTest, HeldKeyActsOnce) {
  push_key(SDLK_SPACE);
  frame();
  push_key(SDLK_DOWN);
  push_key(SDLK_DOWN, true);
  push_key(SDLK_DOWN, true);
  frame();
  EXPECT_EQ(peer().keyboard_focus_index(), 1);
  push_key(SDLK_RETURN, true);
  frame();
  EXPECT_EQ(game_->current_state(), State::kPlaying);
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
    EXPECT_EQ(peer().keyboard_focus_index(), expected[i]) << "after key " << i;
  }
}

TEST_F(SdlGameTest, ReturnAnswersFocusedOptionAndCountsIt) {
  push_key(SDLK_SPACE);
  frame();
  const int right = peer().level_manager().get_current_trial()->correct_index;
  for (int i = 0; i < right; ++i) push_key(SDLK_DOWN);
  push_key(SDLK_RETURN);
  frame();
  EXPECT_EQ(game_->current_state(), State::kFeedback);
  EXPECT_EQ(peer().feedback_text(), "맞았습니다.");
  EXPECT_EQ(peer().feedback_color(), colors::SUCCESS);
  EXPECT_EQ(peer().total_score(), 1);
  EXPECT_EQ(peer().total_trials(), 1);
  EXPECT_EQ(metric("correct_actions"), 1);
  EXPECT_EQ(metric("score"), 1);
}

TEST_F(SdlGameTest, WrongAnswerShowsErrorMessage) {
  push_key(SDLK_SPACE);
  frame();
  const int wrong = (peer().level_manager().get_current_trial()->correct_index + 1) % 4;
  for (int i = 0; i < wrong; ++i) push_key(SDLK_DOWN);
  push_key(SDLK_SPACE);
  frame();
  EXPECT_EQ(peer().feedback_text(), "값을 다시 견주어 보세요.");
  EXPECT_EQ(peer().feedback_color(), colors::ERROR);
  EXPECT_EQ(peer().total_score(), 0);
  EXPECT_EQ(metric("wrong_actions"), 1);
}

TEST_F(SdlGameTest, FeedbackLasts72FramesThenNextTrialWithFocusOnFirst) {
  push_key(SDLK_SPACE);
  frame();
  push_key(SDLK_DOWN);
  push_key(SDLK_RETURN);
  frame();  // the frame of the answer makes the first decrement
  EXPECT_EQ(peer().feedback_timer(), 71);
  frames(70);
  EXPECT_EQ(game_->current_state(), State::kFeedback);
  EXPECT_EQ(peer().feedback_timer(), 1);
  frame();  // the 72nd update since the answer
  EXPECT_EQ(game_->current_state(), State::kPlaying);
  EXPECT_EQ(peer().level_manager().get_level_info().question, 2);
  EXPECT_EQ(peer().keyboard_focus_index(), 0);
}

// Presses on the question screen, each row in a fresh game on its first
// question whose right answer is first set to the option the row expects to be
// answered: a right answer counted proves that option, and no other, was answered.
TEST_F(SdlGameTest, PressesAnswerTheOptionUnderThem) {
  SDL_Event click{};
  click.type = SDL_MOUSEBUTTONDOWN;
  click.button.button = SDL_BUTTON_LEFT;
  click.button.state = SDL_PRESSED;
  auto at = [](SDL_Event e, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    e.button.x = x;
    e.button.y = y;
    e.button.button = button;
    return e;
  };
  SDL_Event finger{};
  finger.type = SDL_FINGERDOWN;
  auto touch = [&finger](float y) {
    SDL_Event e = finger;
    e.tfinger.x = 0.5f;
    e.tfinger.y = y / 900.0f;
    return e;
  };
  constexpr int kNone = -1;
  struct Case {
    const char* name;
    std::vector<SDL_Event> events;  // all in one frame
    int answered;
  } cases[] = {
      {"click on option 0", {at(click, 720, 385)}, 0},
      {"click on option 1", {at(click, 720, 524)}, 1},
      {"click on option 2", {at(click, 720, 620)}, 2},
      {"click on option 3", {at(click, 720, 802)}, 3},
      {"click on option 0's top-left pixel", {at(click, 160, 328)}, 0},
      {"click on option 0's bottom-right pixel", {at(click, 1279, 442)}, 0},
      {"click just below option 0", {at(click, 720, 443)}, kNone},
      {"click in the gap between options 0 and 1", {at(click, 720, 460)}, kNone},
      {"click on the board", {at(click, 720, 200)}, kNone},
      {"right button on option 2", {at(click, 720, 620, SDL_BUTTON_RIGHT)}, kNone},
      {"touch on option 0", {touch(400)}, 0},
      {"touch on option 3", {touch(760)}, 3},
      {"touch in a gap", {touch(455)}, kNone},
      {"the second press of a frame falls in the feedback", {at(click, 720, 524), at(click, 720, 620)}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open_game(1440, 900);
    push_key(SDLK_SPACE);
    frame();
    ASSERT_EQ(game_->current_state(), State::kPlaying);
    peer().set_right_answer(c.answered == kNone ? 0 : c.answered);
    for (SDL_Event e : c.events) SDL_PushEvent(&e);
    frame();
    if (c.answered == kNone) {
      EXPECT_EQ(game_->current_state(), State::kPlaying);
      EXPECT_EQ(peer().total_trials(), 0);
    } else {
      EXPECT_EQ(game_->current_state(), State::kFeedback);
      EXPECT_EQ(peer().total_trials(), 1);
      EXPECT_EQ(peer().total_score(), 1);
      EXPECT_EQ(peer().feedback_text(), "맞았습니다.");
      EXPECT_EQ(peer().keyboard_focus_index(), 0);  // the pointer does not move the focus
    }
  }
}

// A press in the menu followed by a second in the same frame acts twice: the
// game starts, then the second press answers the option under it.
TEST_F(SdlGameTest, TwoPressesInOneFrameFromTheMenuStartAndAnswer) {
  // The seeded game's first question, seen once, tells where its right answer lies.
  push_key(SDLK_SPACE);
  frame();
  const int right = peer().current_trial().correct_index;
  const Rect option = peer().option_rects().at(static_cast<size_t>(right));
  open_game(1440, 900);
  push_click(option.centerx(), option.centery());
  push_click(option.centerx(), option.centery());
  frame();
  EXPECT_EQ(game_->current_state(), State::kFeedback);
  EXPECT_EQ(peer().total_trials(), 1);
  EXPECT_EQ(peer().total_score(), 1);
}

TEST_F(SdlGameTest, WheelScrollsGuideOnlyAndNeverBelowZero) {
  push_wheel(-3);  // ignored in the menu
  frame();
  EXPECT_EQ(peer().license_scroll_offset(), 0);
  push_key(SDLK_i);
  push_wheel(-3);
  push_wheel(1);
  frame();
  EXPECT_EQ(peer().license_scroll_offset(), 2);
  push_wheel(5);
  frame();
  EXPECT_EQ(peer().license_scroll_offset(), 0);
  push_wheel(-500);
  frame();
  EXPECT_EQ(peer().license_scroll_offset(), 500);
  push_wheel(std::numeric_limits<int>::min());  // no overflow, however far it turns
  push_wheel(std::numeric_limits<int>::min());
  frame();
  EXPECT_GT(peer().license_scroll_offset(), 500);
  push_wheel(std::numeric_limits<int>::max());
  frame();
  EXPECT_EQ(peer().license_scroll_offset(), 0);
  push_wheel(-500);
  frame();
  push_click(10, 10);  // a press leaves the guide; the offset stays
  frame();
  EXPECT_EQ(game_->current_state(), State::kMenu);
  push_key(SDLK_i);
  frame();
  EXPECT_EQ(peer().license_scroll_offset(), 500);
}

TEST_F(SdlGameTest, WholeGameWritesOneCompletedRow) {
  push_key(SDLK_SPACE);
  frame();
  int expected_correct = 0;
  for (int level = 0; level < TOTAL_LEVELS; ++level) {
    for (int t = 0; t < TRIALS_PER_LEVEL; ++t) {
      ASSERT_EQ(game_->current_state(), State::kPlaying) << level << "/" << t;
      // Right on even trials, option 0 otherwise.
      int choice = 0;
      if (t % 2 == 0) choice = peer().level_manager().get_current_trial()->correct_index;
      if (choice == peer().level_manager().get_current_trial()->correct_index) {
        ++expected_correct;
      }
      for (int i = 0; i < choice; ++i) push_key(SDLK_DOWN);
      answer_and_wait();
    }
    if (level < TOTAL_LEVELS - 1) {
      ASSERT_EQ(game_->current_state(), State::kLevelComplete);
      EXPECT_EQ(peer().summary_lines().size(), 1u);
      EXPECT_EQ(peer().summary_lines()[0].rfind("이번 단계 점수 ", 0), 0u);
      EXPECT_TRUE(rows().empty());
      push_key(SDLK_SPACE);
      frame();
    }
  }
  ASSERT_EQ(game_->current_state(), State::kGameComplete);
  EXPECT_FALSE(game_->session_running());
  EXPECT_EQ(peer().total_trials(), 100);
  EXPECT_EQ(peer().total_score(), expected_correct);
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
  EXPECT_EQ(game_->current_state(), State::kMenu);
  push_key(SDLK_SPACE);
  frame();
  EXPECT_EQ(peer().total_trials(), 0);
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
  EXPECT_EQ(game_->current_state(), State::kMenu);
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
  EXPECT_EQ(game_->current_state(), State::kPlaying);
  EXPECT_EQ(peer().feedback_timer(), 0);
  EXPECT_EQ(peer().feedback_text(), "");
  EXPECT_EQ(rows().size(), 1u);
}

TEST(BrowserBuild, FeedbackLasts60Frames) {
  FakeMedia media(true, "emscripten");
  media.base_dir = fresh_temp_dir("browser").string();  // the answer's row goes there
  Game game(media, make_screen_config(1440, 900), kBrowserHost);
  media.events = {InputEvent::key_down(Key::kSpace), InputEvent::key_down(Key::kReturn)};
  game.handle_events();
  EXPECT_EQ(ChoiceGamePeer(game).feedback_timer(), 60);
  for (int i = 0; i < 59; ++i) game.update();
  EXPECT_EQ(game.current_state(), GameState::kFeedback);
  game.update();
  EXPECT_EQ(game.current_state(), GameState::kPlaying);
  std::filesystem::remove_all(media.base_dir);
}

}  // namespace
}  // namespace boralmi
