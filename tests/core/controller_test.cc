#include <gtest/gtest.h>

#include <limits>

#include "core/game_fixture.h"
#include "support/fake_media.h"

namespace boralmi {
namespace {

using State = GameState;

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
    EXPECT_EQ(ChoiceGamePeer(*game).session_logger().game_key(),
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
  auto playing = [](SdlGameTest& t) { t.start_game(); };
  auto feedback = [](SdlGameTest& t) {
    t.start_game();
    push_key(SDLK_RETURN);
    t.frame();
  };
  auto level_complete = [](SdlGameTest& t) {
    t.start_game();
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
      {"playing Escape asks", playing, SDLK_ESCAPE, State::kPlaying},
      {"playing I", playing, SDLK_i, State::kPlaying},
      {"playing Space", playing, SDLK_SPACE, State::kFeedback},
      {"playing keypad Enter", playing, SDLK_KP_ENTER, State::kPlaying},
      {"feedback Escape asks", feedback, SDLK_ESCAPE, State::kFeedback},
      {"feedback Return goes on", feedback, SDLK_RETURN, State::kPlaying},
      {"feedback Down", feedback, SDLK_DOWN, State::kFeedback},
      {"level complete Return", level_complete, SDLK_RETURN, State::kPlaying},
      {"level complete Escape asks", level_complete, SDLK_ESCAPE, State::kLevelComplete},
      {"level complete I", level_complete, SDLK_i, State::kLevelComplete},
      {"license Escape", license, SDLK_ESCAPE, State::kMenu},
      {"license Space", license, SDLK_SPACE, State::kMenu},
      {"license Return", license, SDLK_RETURN, State::kMenu},
      {"license Down", license, SDLK_DOWN, State::kLicense},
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
    settle();
    push_key(c.key);
    frame();
    EXPECT_EQ(game_->current_state(), c.expected);
  }
}

TEST_F(SdlGameTest, HeldKeyActsOnce) {
  start_game();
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
  start_game();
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
  start_game();
  const int right = peer().level_manager().get_current_trial()->correct_index;
  for (int i = 0; i < right; ++i) push_key(SDLK_DOWN);
  push_key(SDLK_RETURN);
  frame();
  EXPECT_EQ(game_->current_state(), State::kFeedback);
  EXPECT_EQ(peer().feedback_text(), "맞았습니다. 잘하셨습니다!");
  EXPECT_EQ(peer().feedback_color(), colors::SUCCESS);
  EXPECT_EQ(peer().total_score(), 1);
  EXPECT_EQ(peer().total_trials(), 1);
  EXPECT_EQ(metric(SessionCounter::kCorrectActions), 1);
  EXPECT_EQ(metric(SessionCounter::kScore), 1);
}

// A wrong answer names the right one and waits for a press: Space, Return, a
// click or a tap anywhere goes on, and the press counts as no answer.
TEST_F(SdlGameTest, WrongAnswerNamesTheRightOneAndWaitsForAPress) {
  SDL_Event click{};
  click.type = SDL_MOUSEBUTTONDOWN;
  click.button.button = SDL_BUTTON_LEFT;
  click.button.x = 20;  // beside the board and the options
  click.button.y = 880;
  SDL_Event tap{};
  tap.type = SDL_FINGERDOWN;
  tap.tfinger.x = 0.5f;
  tap.tfinger.y = 0.1f;
  SDL_Event space{};
  space.type = SDL_KEYDOWN;
  space.key.keysym.sym = SDLK_SPACE;
  SDL_Event enter = space;
  enter.key.keysym.sym = SDLK_RETURN;
  const std::pair<const char*, SDL_Event> presses[] = {
      {"Space", space}, {"Return", enter}, {"a click", click}, {"a tap", tap}};
  for (const auto& [name, press] : presses) {
    SCOPED_TRACE(name);
    open_game(1440, 900);
    start_game();
    Trial trial = peer().current_trial();
    trial.options = {"두부", "사과", "1,000원", "배"};
    peer().replace_trial(trial);
    peer().set_right_answer(2);
    push_key(SDLK_DOWN);
    push_key(SDLK_RETURN);
    frame();
    ASSERT_EQ(game_->current_state(), State::kFeedback);
    EXPECT_EQ(peer().feedback_text(), "아쉽습니다. 정답은 ‘1,000원’입니다.");
    EXPECT_EQ(peer().feedback_color(), colors::ERROR);
    EXPECT_EQ(peer().total_score(), 0);
    EXPECT_EQ(metric(SessionCounter::kWrongActions), 1);
    frames(600);  // ten seconds: the feedback stays
    EXPECT_EQ(game_->current_state(), State::kFeedback);

    SDL_Event copy = press;
    SDL_PushEvent(&copy);
    frame();
    EXPECT_EQ(game_->current_state(), State::kPlaying);
    EXPECT_EQ(peer().level_manager().get_level_info().question, 2);
    EXPECT_EQ(peer().total_trials(), 1);
    EXPECT_EQ(metric(SessionCounter::kWrongActions) + metric(SessionCounter::kCorrectActions), 1);
  }
}

// The desktop draws the feedback in the top bar, in place of the progress
// lines and beside the score, and marks the options: the right one with a
// check and "정답", a wrong choice with a cross and "고른 답", each in its
// colour. Only a feedback that waits for a press shows the hint.
TEST(Feedback, DrawnInTheTopBarWithMarksOnTheOptions) {
  for (const bool right : {true, false}) {
    SCOPED_TRACE(right ? "right" : "wrong");
    FakeMedia media;
    Game game(media, make_screen_config(1440, 900), kDesktopHost);
    ChoiceGamePeer peer(game);
    media.events = {InputEvent::key_down(Key::kSpace)};
    game.handle_events();
    for (int i = 0; i < 30; ++i) game.update();
    Trial trial = peer.current_trial();
    trial.options = {"두부", "사과", "1,000원", "배"};
    peer.replace_trial(trial);
    peer.set_right_answer(2);
    media.events.assign(right ? 2 : 3, InputEvent::key_down(Key::kDown));
    media.events.push_back(InputEvent::key_down(Key::kReturn));
    game.handle_events();
    media.screen->clear();
    game.draw();
    const RecordingScreen& screen = *media.screen;

    const Rect bar{20, 16, 1400, 96};
    auto in = [](const ImageOp& image, const Rect& r) {
      return r.x <= image.x && image.rect().right() <= r.right() && r.y <= image.y &&
             image.rect().bottom() <= r.bottom();
    };
    const auto message =
        screen.find_text(right ? "맞았습니다. 잘하셨습니다!" : "아쉽습니다. 정답은 ‘1,000원’입니다.");
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->color, right ? colors::SUCCESS : colors::ERROR);
    EXPECT_TRUE(in(*message, bar));
    const auto hint = screen.find_text("화면을 누르면 다음으로 넘어갑니다.");
    EXPECT_EQ(hint.has_value(), !right);
    if (hint) {
      EXPECT_TRUE(in(*hint, bar) && hint->y >= message->rect().bottom());
    }
    EXPECT_TRUE(screen.find_text("이번 단계").has_value());
    EXPECT_TRUE(screen.find_text("맞힌 문제 " + std::string(right ? "1" : "0")).has_value());
    EXPECT_FALSE(screen.find_text("20단계 중 1단계").has_value());
    EXPECT_FALSE(screen.find_text("알맞은 것을 골라 주세요.").has_value());

    const std::vector<Rect>& options = peer.option_rects();
    const auto right_word = screen.find_text("정답");
    ASSERT_TRUE(right_word.has_value());
    EXPECT_EQ(right_word->color, colors::SUCCESS);
    EXPECT_TRUE(in(*right_word, options[2]));
    const auto chosen_word = screen.find_text("고른 답");
    EXPECT_EQ(chosen_word.has_value(), !right);
    if (chosen_word) {
      EXPECT_EQ(chosen_word->color, colors::ERROR);
      EXPECT_TRUE(in(*chosen_word, options[3]));
    }
    // A check is one stroke, a cross two.
    EXPECT_EQ(screen.all<PolylineOp>().size(), right ? 1u : 3u);
    std::vector<OutlineOp> coloured;
    for (const OutlineOp& o : screen.all<OutlineOp>()) {
      if (o.color == colors::SUCCESS || o.color == colors::ERROR) coloured.push_back(o);
    }
    std::vector<OutlineOp> expected{{options[2], colors::SUCCESS, 18, 4}};
    if (!right) expected.push_back({options[3], colors::ERROR, 18, 4});
    EXPECT_EQ(coloured, expected);
  }
}

// After a right answer the feedback goes on by itself after 72 frames, or
// earlier at a press once its first half second is over.
TEST_F(SdlGameTest, RightAnswerGoesOnBy72FramesOrEarlierAtAPress) {
  start_game();
  peer().set_right_answer(0);
  push_key(SDLK_RETURN);
  frame();  // the frame of the answer makes the first decrement
  EXPECT_EQ(peer().feedback_text(), "맞았습니다. 잘하셨습니다!");
  EXPECT_EQ(peer().feedback_timer(), 71);
  frames(70);
  EXPECT_EQ(game_->current_state(), State::kFeedback);
  EXPECT_EQ(peer().feedback_timer(), 1);
  frame();  // the 72nd update since the answer
  EXPECT_EQ(game_->current_state(), State::kPlaying);
  EXPECT_EQ(peer().level_manager().get_level_info().question, 2);
  EXPECT_EQ(peer().keyboard_focus_index(), 0);

  settle();
  peer().set_right_answer(0);
  push_key(SDLK_RETURN);
  frame();
  settle();
  push_click(20, 880);
  frame();
  EXPECT_EQ(game_->current_state(), State::kPlaying);
  EXPECT_EQ(peer().level_manager().get_level_info().question, 3);
  EXPECT_EQ(peer().total_score(), 2);
  EXPECT_EQ(peer().feedback_timer(), 0);
}

// For half a second after the screen changes, presses and keys do nothing:
// the second press of a double click must not act on the new screen. Each row
// reaches a screen, then presses in the last frame of the rest (nothing
// happens) and in the first frame after it (the press acts). Closing the window always works.
TEST_F(SdlGameTest, PressesAndKeysRestForHalfASecondAfterTheScreenChanges) {
  struct Case {
    const char* name;
    std::function<void(SdlGameTest&)> reach;  // ends in the frame that changes the screen
    std::function<void()> press;
    State after;
  };
  auto enter = [] { push_key(SDLK_RETURN); };
  auto down = [] { push_key(SDLK_DOWN); };
  auto click_option_1 = [] { push_click(720, 524); };
  const Case cases[] = {
      {"the first question, a click",
       [](SdlGameTest& t) {
         push_key(SDLK_SPACE);
         t.frame();
       },
       click_option_1, State::kFeedback},
      {"the first question, an arrow key",
       [](SdlGameTest& t) {
         push_key(SDLK_SPACE);
         t.frame();
       },
       down, State::kPlaying},
      {"the feedback",
       [](SdlGameTest& t) {
         t.start_game();
         push_key(SDLK_RETURN);
         t.frame();
       },
       enter, State::kPlaying},
      {"the level result",
       [](SdlGameTest& t) {
         t.start_game();
         for (int i = 0; i < TRIALS_PER_LEVEL - 1; ++i) t.answer_and_wait();
         push_key(SDLK_RETURN);
         t.frame();
         t.settle();
         push_key(SDLK_RETURN);  // goes on (a right answer's feedback, early)
         t.frame();
       },
       enter, State::kPlaying},
      {"the stop question",
       [](SdlGameTest& t) {
         t.start_game();
         push_key(SDLK_ESCAPE);
         t.frame();
       },
       [] { push_key(SDLK_RIGHT); }, State::kPlaying},
      {"the menu after the stop question",
       [](SdlGameTest& t) {
         t.start_game();
         push_key(SDLK_ESCAPE);
         t.frame();
         t.settle();
         push_key(SDLK_RIGHT);
         push_key(SDLK_RETURN);
         t.frame();
       },
       enter, State::kPlaying},
      {"the guide",
       [](SdlGameTest& t) {
         push_key(SDLK_i);
         t.frame();
       },
       [] { push_key(SDLK_ESCAPE); }, State::kMenu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open_game(1440, 900);
    c.reach(*this);
    const State shown = game_->current_state();
    const int question = peer().level_manager().get_level_info().question;
    const int focus = peer().keyboard_focus_index() + peer().button_focus_index();
    frames(INPUT_REST_FRAMES - 2);
    // A timer the browser's resting frame loop waits for: its frames keep coming.
    EXPECT_TRUE(game_->timer_running());
    c.press();
    frame();  // the rest's last frame
    EXPECT_EQ(game_->current_state(), shown);
    EXPECT_EQ(peer().level_manager().get_level_info().question, question);
    EXPECT_EQ(peer().keyboard_focus_index() + peer().button_focus_index(), focus);
    c.press();
    frame();  // the first frame after it
    EXPECT_EQ(game_->current_state(), c.after);
    if (c.after == shown) {
      EXPECT_NE(peer().keyboard_focus_index() + peer().button_focus_index(), focus);
    }
  }
  open_game(1440, 900);
  push_key(SDLK_SPACE);
  frame();
  const size_t written = rows().size();
  push_quit();
  EXPECT_FALSE(frame()) << "quitting works at once";
  ASSERT_EQ(rows().size(), written + 1);
  EXPECT_EQ(rows().back()[1], "stopped");
}

// Presses on the question screen, each row in a fresh game on its first
// question whose right answer is first set to the option the row expects to be
// answered: a right answer counted proves that option, and no other, was answered.
// That question takes three lines, so the board has grown: the options stand at
// y 383, 508, 633 and 758, each 101 high.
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
      {"click on option 2", {at(click, 720, 680)}, 2},
      {"click on option 3", {at(click, 720, 802)}, 3},
      {"click on option 0's top-left pixel", {at(click, 160, 383)}, 0},
      {"click on option 0's bottom-right pixel", {at(click, 1279, 483)}, 0},
      {"click just below option 0", {at(click, 720, 484)}, kNone},
      {"click in the gap between options 0 and 1", {at(click, 720, 495)}, kNone},
      {"click on the board", {at(click, 720, 200)}, kNone},
      {"right button on option 2", {at(click, 720, 680, SDL_BUTTON_RIGHT)}, kNone},
      {"touch on option 0", {touch(400)}, 0},
      {"touch on option 3", {touch(760)}, 3},
      {"touch in a gap", {touch(495)}, kNone},
      {"a double click answers once", {at(click, 720, 524), at(click, 720, 524)}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open_game(1440, 900);
    start_game();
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
      EXPECT_EQ(peer().feedback_text(), "맞았습니다. 잘하셨습니다!");
      EXPECT_EQ(peer().keyboard_focus_index(), c.answered);  // the ring goes to the answer taken
    }
  }
}

// A double click on the menu's start button starts the game; its second press
// does not answer the option under it, even in the same frame.
TEST_F(SdlGameTest, ADoubleClickInTheMenuOnlyStarts) {
  const Rect start = peer().buttons_on_show().at(0).rect;
  push_click(start.centerx(), start.centery());
  frame();
  ASSERT_EQ(game_->current_state(), State::kPlaying);
  // A place on the start button that an option covers once the game starts.
  std::optional<Point> under_an_option;
  for (const Rect& option : peer().option_rects()) {
    const int top = std::max(start.y, option.y), bottom = std::min(start.bottom(), option.bottom());
    const int left = std::max(start.x, option.x), right = std::min(start.right(), option.right());
    if (top < bottom && left < right) under_an_option = Point{(left + right) / 2, (top + bottom) / 2};
  }
  ASSERT_TRUE(under_an_option) << "no option lies under the start button: the second press could not answer";
  open_game(1440, 900);
  push_click(under_an_option->x, under_an_option->y);
  push_click(under_an_option->x, under_an_option->y);
  frame();
  EXPECT_EQ(game_->current_state(), State::kPlaying);
  EXPECT_EQ(peer().total_trials(), 0);
}

// The start menu is four buttons: "시작하기" first and ringed, then the guide,
// the past games and "사람 고르기". Arrows move the ring (no further than the
// ends), Space and Return press the ringed one, a click or a touch presses the
// one under it and nothing elsewhere; I and R stay shortcuts.
TEST_F(SdlGameTest, MenuButtonsTakeKeysClicksAndTouches) {
  const std::vector<PlacedButton> buttons = peer().buttons_on_show();
  ASSERT_EQ(buttons.size(), 4u);
  EXPECT_EQ(buttons[0].button, ScreenButton::kStart);
  EXPECT_EQ(buttons[1].button, ScreenButton::kGuide);
  EXPECT_EQ(buttons[2].button, ScreenButton::kProgress);
  EXPECT_EQ(buttons[3].button, ScreenButton::kOtherPlayer);
  EXPECT_EQ(peer().button_focus_index(), 0);
  // The three under the start button stand two by two; left and right stay in a row.
  const SDL_Keycode keys[] = {SDLK_UP,    SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT,
                              SDLK_RIGHT, SDLK_DOWN, SDLK_DOWN, SDLK_UP};
  const int ring[] = {0, 1, 1, 2, 2, 3, 3, 1};
  for (size_t i = 0; i < std::size(keys); ++i) {
    push_key(keys[i]);
    frame();
    EXPECT_EQ(peer().button_focus_index(), ring[i]) << "after key " << i;
  }
  EXPECT_EQ(game_->current_state(), State::kMenu);

  auto centre_of = [&](size_t i) { return Point{buttons[i].rect.centerx(), buttons[i].rect.centery()}; };
  struct Case {
    const char* name;
    std::function<void()> press;
    State expected;
  };
  const Case cases[] = {
      {"Return on the start button", [] { push_key(SDLK_RETURN); }, State::kPlaying},
      {"Down, Space: the guide",
       [] {
         push_key(SDLK_DOWN);
         push_key(SDLK_SPACE);
       },
       State::kLicense},
      {"Down, Right, Return: the past games",
       [] {
         push_key(SDLK_DOWN);
         push_key(SDLK_RIGHT);
         push_key(SDLK_RETURN);
       },
       State::kProgress},
      {"Down twice, Return: the players",
       [] {
         push_key(SDLK_DOWN);
         push_key(SDLK_DOWN);
         push_key(SDLK_RETURN);
       },
       State::kPlayers},
      {"a click on the start button", [&] { push_click(centre_of(0).x, centre_of(0).y); }, State::kPlaying},
      {"a click on the guide button", [&] { push_click(centre_of(1).x, centre_of(1).y); }, State::kLicense},
      {"a touch on the past games' button",
       [&] {
         push_finger(static_cast<float>(centre_of(2).x) / 1440.0f,
                     static_cast<float>(centre_of(2).y) / 900.0f);
       },
       State::kProgress},
      {"a click beside the buttons", [&] { push_click(40, centre_of(0).y); }, State::kMenu},
      {"a click above them", [&] { push_click(720, buttons[0].rect.y - 10); }, State::kMenu},
      {"I", [] { push_key(SDLK_i); }, State::kLicense},
      {"R", [] { push_key(SDLK_r); }, State::kProgress},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open_game(1440, 900);
    c.press();
    frame();
    EXPECT_EQ(game_->current_state(), c.expected);
  }
  // Back in the menu the ring is on the start button again.
  open_game(1440, 900);
  push_key(SDLK_DOWN);
  push_key(SDLK_RETURN);
  frame();
  settle();
  push_key(SDLK_ESCAPE);
  frame();
  EXPECT_EQ(game_->current_state(), State::kMenu);
  EXPECT_EQ(peer().button_focus_index(), 0);
}

// Escape or the top bar's stop button asks "게임을 그만할까요?" with "계속하기"
// ringed; only "그만하기" ends the game, logged "stopped". Each row asks in a
// fresh game that has one answer, then answers the question.
TEST_F(SdlGameTest, StopQuestionOnEscapeAndOnTheButton) {
  struct Case {
    const char* name;
    std::function<void(SdlGameTest&)> ask;
    std::function<void(SdlGameTest&)> answer;
    bool stopped;
    bool still_asked = false;  // the answer was no answer
  };
  auto escape = [](SdlGameTest&) { push_key(SDLK_ESCAPE); };
  auto click_stop = [](SdlGameTest& t) {
    const Rect stop = t.peer().stop_button();
    push_click(stop.centerx(), stop.centery());
  };
  auto touch_stop = [](SdlGameTest& t) {
    const Rect stop = t.peer().stop_button();
    push_finger(static_cast<float>(stop.centerx()) / 1440.0f, static_cast<float>(stop.centery()) / 900.0f);
  };
  auto button = [](size_t i) {
    return [i](SdlGameTest& t) {
      const Rect r = t.peer().buttons_on_show().at(i).rect;
      push_click(r.centerx(), r.centery());
    };
  };
  const Case cases[] = {
      {"Escape, Return keeps playing", escape, [](SdlGameTest&) { push_key(SDLK_RETURN); }, false},
      {"Escape twice keeps playing", escape, [](SdlGameTest&) { push_key(SDLK_ESCAPE); }, false},
      {"Escape, Right, Return stops", escape,
       [](SdlGameTest&) {
         push_key(SDLK_RIGHT);
         push_key(SDLK_RETURN);
       },
       true},
      {"the stop button, then 계속하기", click_stop, button(0), false},
      {"the stop button, then 그만하기", click_stop, button(1), true},
      {"a touch on the stop button, then 그만하기", touch_stop, button(1), true},
      {"the stop button, then a click beside the question", click_stop,
       [](SdlGameTest&) { push_click(30, 880); }, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir_ / "session_logs");
    open_game(1440, 900);
    start_game();
    answer_and_wait();
    ASSERT_EQ(game_->current_state(), State::kPlaying);
    c.ask(*this);
    frame();
    ASSERT_TRUE(game_->stop_question_shown());
    EXPECT_EQ(game_->current_state(), State::kPlaying);
    EXPECT_EQ(peer().button_focus_index(), 0) << "계속하기 ringed";
    ASSERT_EQ(peer().buttons_on_show().size(), 2u);
    EXPECT_EQ(peer().buttons_on_show()[0].button, ScreenButton::kKeepPlaying);
    EXPECT_EQ(peer().buttons_on_show()[1].button, ScreenButton::kStopGame);
    push_key(SDLK_DOWN);  // the options under the question keep their ring
    frame();
    EXPECT_EQ(peer().keyboard_focus_index(), 0);
    settle();
    c.answer(*this);
    frame();
    EXPECT_EQ(game_->stop_question_shown(), c.still_asked);
    EXPECT_TRUE(rows().empty() != c.stopped);
    if (c.stopped) {
      EXPECT_EQ(game_->current_state(), State::kMenu);
      ASSERT_EQ(rows().size(), 1u);
      EXPECT_EQ(rows()[0][1], "stopped");
      EXPECT_EQ(std::stoi(rows()[0][7]) + std::stoi(rows()[0][8]), 1);
    } else {
      EXPECT_EQ(game_->current_state(), State::kPlaying);
      EXPECT_TRUE(game_->session_running());
      EXPECT_EQ(peer().level_manager().get_level_info().question, 2);
      EXPECT_EQ(peer().total_trials(), 1);
    }
  }
}

// The question holds the game: a right answer's feedback does not run out
// behind it, and goes on counting once the game goes on. Closing the window
// while it shows stops the game at once.
TEST_F(SdlGameTest, StopQuestionHoldsTheFeedbackAndTheWindowStillCloses) {
  start_game();
  peer().set_right_answer(0);
  push_key(SDLK_RETURN);
  frame();
  settle();
  push_key(SDLK_ESCAPE);
  frame();
  const int left = peer().feedback_timer();
  frames(200);
  EXPECT_EQ(game_->current_state(), State::kFeedback);
  EXPECT_EQ(peer().feedback_timer(), left);
  push_key(SDLK_ESCAPE);
  frame();
  EXPECT_FALSE(game_->stop_question_shown());
  frames(left);
  EXPECT_EQ(game_->current_state(), State::kPlaying);
  EXPECT_EQ(peer().level_manager().get_level_info().question, 2);

  settle();
  push_key(SDLK_ESCAPE);
  frame();
  ASSERT_TRUE(game_->stop_question_shown());
  push_quit();
  EXPECT_FALSE(frame());
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(rows()[0][1], "stopped");
}

// The level result offers "다음 단계" (ringed) and "처음 화면으로", which, as
// Escape there, asks the stop question first: its "계속하기" goes back to the
// result, its "그만하기" ends the game. The final result goes back to the
// menu by Escape.
TEST_F(SdlGameTest, LevelResultButtonsAndEscapeOnTheResults) {
  auto reach_level_result = [this] {
    std::filesystem::remove_all(dir_ / "session_logs");
    open_game(1440, 900);
    start_game();
    for (int i = 0; i < TRIALS_PER_LEVEL; ++i) answer_and_wait();
    ASSERT_EQ(game_->current_state(), State::kLevelComplete);
  };
  reach_level_result();
  const std::vector<PlacedButton> buttons = peer().buttons_on_show();
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons[0].button, ScreenButton::kNext);
  EXPECT_EQ(buttons[1].button, ScreenButton::kMenu);
  EXPECT_EQ(peer().button_focus_index(), 0);
  push_key(SDLK_RIGHT);
  push_key(SDLK_RETURN);
  frame();
  ASSERT_TRUE(game_->stop_question_shown()) << "처음 화면으로 by the keys asks";
  EXPECT_EQ(game_->current_state(), State::kLevelComplete);
  EXPECT_TRUE(rows().empty()) << "nothing ended yet";
  const std::vector<PlacedButton> answers = peer().buttons_on_show();
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[1].button, ScreenButton::kStopGame);
  settle();
  push_click(answers[1].rect.centerx(), answers[1].rect.centery());
  frame();
  EXPECT_EQ(game_->current_state(), State::kMenu) << "그만하기 ends the game";
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(rows()[0][1], "stopped");

  reach_level_result();
  push_click(buttons[1].rect.centerx(), buttons[1].rect.centery());
  frame();
  ASSERT_TRUE(game_->stop_question_shown()) << "처음 화면으로 by a click asks";
  settle();
  push_click(answers[0].rect.centerx(), answers[0].rect.centery());
  frame();
  EXPECT_FALSE(game_->stop_question_shown());
  EXPECT_EQ(game_->current_state(), State::kLevelComplete) << "계속하기 goes back to the result";
  EXPECT_TRUE(rows().empty());

  reach_level_result();
  push_key(SDLK_ESCAPE);
  frame();
  ASSERT_TRUE(game_->stop_question_shown());
  EXPECT_EQ(game_->current_state(), State::kLevelComplete);
  settle();
  push_key(SDLK_ESCAPE);
  frame();
  EXPECT_FALSE(game_->stop_question_shown());
  settle();
  push_key(SDLK_RETURN);
  frame();
  EXPECT_EQ(game_->current_state(), State::kPlaying) << "다음 단계 after the question";
  EXPECT_EQ(peer().level_manager().get_level_info().level, 2);

  open_game(1440, 900);
  start_game();
  peer().start_level(TOTAL_LEVELS - 1);
  settle();
  for (int i = 0; i < TRIALS_PER_LEVEL; ++i) answer_and_wait();
  ASSERT_EQ(game_->current_state(), State::kGameComplete);
  push_key(SDLK_ESCAPE);
  frame();
  EXPECT_EQ(game_->current_state(), State::kMenu);
  EXPECT_FALSE(game_->stop_question_shown());
}

// With the shipped face every guide line fits: the wheel has nothing to scroll.
TEST_F(SdlGameTest, WheelDoesNotScrollAGuideThatFits) {
  push_key(SDLK_i);
  push_wheel(-3);
  frame();
  EXPECT_EQ(game_->current_state(), State::kLicense);
  EXPECT_EQ(peer().license_scroll_offset(), 0);
}

// A face whose lines take more room than the screen has: the wheel and the
// arrows scroll the guide from its top to its last line at the foot, no further however far it
// turns, and only in the guide. The offset stays for the next visit.
TEST(Guide, WheelScrollsBetweenTheTopAndTheLastLine) {
  FakeMedia media;  // its fonts' lines are 1.25 em: 50 pixels at 40
  Game game(media, ScreenConfig{1100, 740, 55, 40, 40}, kDesktopHost);
  ChoiceGamePeer peer(game);
  const int last = peer.max_license_scroll();
  ASSERT_GT(last, 0);
  auto feed = [&](std::vector<InputEvent> events) {
    media.events.assign(events.begin(), events.end());
    game.handle_events();
    for (int i = 0; i < 30; ++i) game.update();
  };
  feed({InputEvent::wheel(-3)});  // ignored in the menu
  EXPECT_EQ(peer.license_scroll_offset(), 0);
  feed({InputEvent::key_down(Key::kI), InputEvent::wheel(-1), InputEvent::wheel(-1)});
  EXPECT_EQ(peer.license_scroll_offset(), 2);
  feed({InputEvent::wheel(5)});
  EXPECT_EQ(peer.license_scroll_offset(), 0);
  feed({InputEvent::wheel(-500)});
  EXPECT_EQ(peer.license_scroll_offset(), last);
  feed({InputEvent::wheel(std::numeric_limits<int>::min()),
        InputEvent::wheel(std::numeric_limits<int>::min())});
  EXPECT_EQ(peer.license_scroll_offset(), last);
  feed({InputEvent::wheel(1)});
  EXPECT_EQ(peer.license_scroll_offset(), last - 1) << "one turn back shows one line more";
  feed({InputEvent::key_down(Key::kDown), InputEvent::key_down(Key::kDown)});
  EXPECT_EQ(peer.license_scroll_offset(), last) << "the arrows scroll a row each, within the same range";
  feed({InputEvent::key_down(Key::kUp)});
  EXPECT_EQ(peer.license_scroll_offset(), last - 1);
  feed({InputEvent::wheel(std::numeric_limits<int>::max())});
  EXPECT_EQ(peer.license_scroll_offset(), 0);
  feed({InputEvent::wheel(-2), InputEvent::key_down(Key::kEscape)});
  EXPECT_EQ(game.current_state(), GameState::kMenu);
  feed({InputEvent::key_down(Key::kI)});
  EXPECT_EQ(peer.license_scroll_offset(), 2);
}

TEST_F(SdlGameTest, WholeGameWritesOneCompletedRow) {
  start_game();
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
      EXPECT_EQ(peer().summary_lines()[0].rfind("5문제 가운데 ", 0), 0u);
      EXPECT_TRUE(rows().empty());
      push_key(SDLK_SPACE);
      frame();
      settle();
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
  settle();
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
      {"playing", [](SdlGameTest& t) { t.start_game(); }, 1},
      {"feedback",
       [](SdlGameTest& t) {
         t.start_game();
         push_key(SDLK_RETURN);
         t.frame();
       },
       1},
      {"level complete",
       [](SdlGameTest& t) {
         t.start_game();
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

TEST_F(SdlGameTest, NewGameAfterEscapeDuringFeedbackShowsNoOldMessage) {
  start_game();
  push_key(SDLK_RETURN);
  frame();
  settle();
  leave_game();
  push_key(SDLK_SPACE);
  frame();
  EXPECT_EQ(game_->current_state(), State::kPlaying);
  EXPECT_EQ(peer().feedback_timer(), 0);
  EXPECT_EQ(peer().feedback_text(), "");
  EXPECT_EQ(rows().size(), 1u);
}

TEST(BrowserBuild, RightAnswerFeedbackLasts60Frames) {
  FakeMedia media(true, "emscripten");
  media.base_dir = fresh_temp_dir("browser").string();  // the answer's row goes there
  Game game(media, make_screen_config(1440, 900), kBrowserHost);
  media.events = {InputEvent::key_down(Key::kSpace)};
  game.handle_events();
  for (int i = 0; i < 30; ++i) game.update();
  ChoiceGamePeer(game).set_right_answer(0);
  media.events = {InputEvent::key_down(Key::kReturn)};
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
