// The overlay on the real controller: a browser-build FakeMedia, a fake page,
// and the session log in a fresh folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/game.h"
#include "shared/csv.h"
#include "support/fake_media.h"
#include "support/fake_page.h"
#include "support/read_file.h"
#include "web/web_dom_overlay.h"

namespace boralmi {
namespace {

namespace fs = std::filesystem;
using State = GameState;

const std::string kStartMenuText =
    R"({"menuVisible": true, "hudVisible": false, "modalVisible": false, "blockPointer": true, )"
    R"("leftLines": [], "rightLines": [], "centerLine": "", "contentBlocks": [], "toastText": "", )"
    R"("modalKicker": "", "modalTitle": "", "modalBody": "", "modalLines": [], "primaryAction": "", )"
    R"("primaryLabel": "", "secondaryAction": "", "secondaryLabel": ""})";

// One game of the browser build (or the desktop build) with its page, frame by
// frame as the browser loop runs it.
class BrowserGame {
 public:
  explicit BrowserGame(bool browser = true) : media(browser, browser ? "emscripten" : "linux") {
    static int serial = 0;
    dir = fs::temp_directory_path() /
          ("boralmi-web-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    fs::remove_all(dir);
    GameServices services;
    services.random = std::make_unique<Mt19937Random>(20261215);
    SessionLogger::Options log;
    log.log_dir = dir / "session_logs";
    log.fallback_dir = [] { return std::nullopt; };
    log.on_error = [this](const std::string& line) { log_errors.push_back(line); };
    services.log = std::move(log);
    game = std::make_unique<Game>(media, make_screen_config(1440, 900), std::move(services));
    overlay = apply_web_dom_overlay(*game, page);
  }
  ~BrowserGame() {
    overlay.reset();
    game.reset();
    fs::remove_all(dir);
  }

  void frame() {
    game->handle_events();
    overlay->wrapped_update();
    overlay->wrapped_draw();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  void act(std::string action) {
    page.actions.push_back(std::move(action));
    frame();
  }
  void key(Key k) {
    media.events.push_back(InputEvent::key_down(k));
    frame();
  }
  // Moves the focus to the right option (or the one after it) and presses Return.
  void answer(bool right) {
    const int target = (game->level_manager.get_current_trial()->correct_index + (right ? 0 : 1)) % 4;
    for (int i = 0; i < target; ++i) media.events.push_back(InputEvent::key_down(Key::kDown));
    key(Key::kReturn);
  }
  void wait_feedback() {
    for (int i = 0; i < 100 && game->state == State::kFeedback; ++i) frame();
    ASSERT_NE(game->state, State::kFeedback);
  }
  // Plays the five trials of the current level; `wrong` of them answered wrong.
  void play_level(int wrong = 0) {
    for (int i = 0; i < TRIALS_PER_LEVEL; ++i) {
      answer(i >= wrong);
      wait_feedback();
    }
  }

  // Brings a fresh game into `state` through page actions, keys and the controller.
  void reach(State state) {
    switch (state) {
      case State::kMenu:
        frame();
        break;
      case State::kPlaying:
        act("start");
        break;
      case State::kFeedback:
        act("start");
        answer(true);
        break;
      case State::kLevelComplete:
        act("start");
        play_level(1);
        break;
      case State::kGameComplete:
        act("start");
        game->start_level(TOTAL_LEVELS - 1);
        play_level();
        break;
      case State::kLicense:
        key(Key::kI);
        break;
    }
    ASSERT_EQ(game->state, state);
  }

  Payload payload() const { return _build_payload(*game, overlay->capture); }

  // The statuses of the session rows written so far.
  std::vector<std::string> row_statuses() const {
    const fs::path path = dir / "session_logs" / "halvek_66_price_compare_sessions.csv";
    if (!fs::exists(path)) return {};
    const auto records = parse_csv(read_file(path));
    EXPECT_TRUE(records.has_value());
    std::vector<std::string> statuses;
    for (size_t i = 1; records && i < records->size(); ++i) statuses.push_back((*records)[i].at(1));
    return statuses;
  }

  fs::path dir;
  FakeMedia media;
  FakePage page;
  std::vector<std::string> log_errors;
  std::unique_ptr<Game> game;
  std::unique_ptr<WebDomOverlay> overlay;
};

std::string state_name(State s) { return std::string(state_value(s)); }

std::vector<StyleField> option_style() {
  return {{"fontSize", 49}, {"fontWeight", 800}, {"color", std::string("#30323e")},
          {"paddingX", 14}, {"paddingY", 8},     {"lineHeight", 1.15}};
}

// --- payload by state -----------------------------------------------------------

TEST(OverlayPayload, StartMenuIsHandedOverOnceByteForByte) {
  BrowserGame run;
  run.frames(5);
  EXPECT_EQ(run.page.states, std::vector<std::string>{kStartMenuText});
}

TEST(OverlayPayload, PlayingOnLevel3Question2) {
  BrowserGame run;
  run.act("start");
  run.game->start_level(2);
  run.answer(true);
  run.wait_feedback();
  // A trial of known texts in place of the drawn one.
  Trial& trial = run.game->level_manager.trials.at(1);
  trial.prompt = "라면 1봉지 1,200원\n과자 1봉지 900원";
  trial.options = {"300원", "200원", "400원", "100원"};
  run.frame();

  Payload expected;
  expected.hudVisible = true;
  expected.leftLines = {"단계 3", "문항 2 / 5"};
  expected.rightLines = {"점수 1"};
  expected.centerLine = "알맞은 것을 골라 주세요.";
  expected.contentBlocks.push_back({188,
                                    150,
                                    1064,
                                    132,
                                    trial.prompt,
                                    {{"fontSize", 49},
                                     {"fontWeight", 800},
                                     {"color", std::string("#30323e")},
                                     {"paddingX", 16},
                                     {"paddingY", 10},
                                     {"lineHeight", 1.25}}});
  const int tops[] = {328, 467, 606, 745};
  for (int i = 0; i < 4; ++i) {
    expected.contentBlocks.push_back(
        {160, tops[i], 1120, 115, trial.options[static_cast<size_t>(i)], option_style()});
  }
  EXPECT_EQ(run.payload(), expected);

  ASSERT_FALSE(run.page.states.empty());
  const std::string& text = run.page.states.back();
  EXPECT_EQ(text, encode_payload(expected));
  EXPECT_NE(
      text.find(R"({"x": 188, "y": 150, "w": 1064, "h": 132, )"
                R"("text": "\ub77c\uba74 1\ubd09\uc9c0 1,200\uc6d0\n\uacfc\uc790 1\ubd09\uc9c0 900\uc6d0", )"
                R"("fontSize": 49, "fontWeight": 800, "color": "#30323e", "paddingX": 16, "paddingY": 10, )"
                R"("lineHeight": 1.25}, {"x": 160, "y": 328, "w": 1120, "h": 115, "text": "300\uc6d0", )"
                R"("fontSize": 49, "fontWeight": 800, "color": "#30323e", "paddingX": 14, "paddingY": 8, )"
                R"("lineHeight": 1.15}, )"),
      std::string::npos)
      << text;
}

TEST(OverlayPayload, AnswerChangesOnlyToastAndScoreAndEachChangeIsSentOnce) {
  struct Case {
    bool right;
    const char* toast;
    const char* score_after;
  } cases[] = {
      {true, "맞았습니다.", "점수 1"},
      {false, "값을 다시 견주어 보세요.", "점수 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.toast);
    BrowserGame run;
    run.act("start");
    const Payload before = run.payload();
    const size_t sent = run.page.states.size();

    run.answer(c.right);
    Payload expected = before;
    expected.toastText = c.toast;
    expected.rightLines = {c.score_after};
    EXPECT_EQ(run.payload(), expected);
    run.frames(50);  // the toast stays: nothing new for the page
    EXPECT_EQ(run.page.states.size(), sent + 1);

    run.wait_feedback();
    EXPECT_EQ(run.payload().toastText, "");
    EXPECT_EQ(run.payload().leftLines, (std::vector<std::string>{"단계 1", "문항 2 / 5"}));
    EXPECT_EQ(run.page.states.size(), sent + 2);
  }
}

TEST(OverlayPayload, ModalStatesCarryTheirDialogAndNothingOfTheGameScreen) {
  const std::string menu = "메인으로";
  struct Case {
    State state;
    ModalRecord modal;
  } cases[] = {
      {State::kLevelComplete,
       {"ROUND CLEAR",
        "단계를 마쳤습니다",
        "다음 단계 버튼이나 스페이스바로 계속 진행할 수 있습니다.",
        {"이번 단계 점수 4 / 5"},
        "next",
        "다음 단계",
        "menu",
        menu}},
      {State::kGameComplete,
       {"COMPLETE",
        "모든 단계를 마쳤습니다",
        "메인으로 돌아가면 다시 처음부터 시작할 수 있습니다.",
        {"전체 점수 5 / 5"},
        "menu",
        menu,
        "",
        ""}},
      {State::kLicense,
       {"GUIDE",
        "게임 안내",
        "메인으로 돌아가기 버튼이나 Esc 키로 빠져나올 수 있습니다.",
        {},
        "menu",
        menu,
        "",
        ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(state_name(c.state));
    BrowserGame run;
    run.reach(c.state);
    const ModalRecord& m = c.modal;
    Payload expected;
    expected.modalVisible = true;
    expected.blockPointer = true;
    expected.modalKicker = m.modalKicker;
    expected.modalTitle = m.modalTitle;
    expected.modalBody = m.modalBody;
    expected.modalLines = m.modalLines;
    expected.primaryAction = m.primaryAction;
    expected.primaryLabel = m.primaryLabel;
    expected.secondaryAction = m.secondaryAction;
    expected.secondaryLabel = m.secondaryLabel;
    EXPECT_EQ(run.payload(), expected);
    ASSERT_FALSE(run.page.states.empty());
    EXPECT_EQ(run.page.states.back(), encode_payload(expected));
  }
}

TEST(OverlayPayload, OutsidePlayAToastAndBlocksAreNotSentButACapturedHudIs) {
  BrowserGame run;
  run.frame();
  run.game->_web_content_blocks.push_back({1, 2, 3, 4, "left over", {}});
  const CaptureRecord capture{HudRecord{{"L"}, "C", {"R"}}, "toast", std::nullopt};
  const Payload p = _build_payload(*run.game, capture);
  EXPECT_EQ(p.toastText, "");
  EXPECT_TRUE(p.contentBlocks.empty());
  EXPECT_EQ(p.leftLines, std::vector<std::string>{"L"});
  EXPECT_EQ(p.centerLine, "C");
  EXPECT_EQ(p.rightLines, std::vector<std::string>{"R"});
  EXPECT_FALSE(p.hudVisible);
}

TEST(OverlayPayload, PageObjectSetLateGetsTheCurrentPayloadAtTheNextFrame) {
  BrowserGame run;
  run.page.present = false;
  run.frames(3);
  run.page.actions.push_back(std::string("start"));  // waits in the page: no object, no action
  run.frames(2);
  EXPECT_EQ(run.game->state, State::kMenu);
  EXPECT_TRUE(run.page.states.empty());

  run.page.present = true;
  run.page.actions.clear();
  run.frame();
  run.frame();
  EXPECT_EQ(run.page.states, std::vector<std::string>{kStartMenuText});
}

// --- the canvas -----------------------------------------------------------------

TEST(OverlayCanvas, ShowsNoTextAndNoLayerInAnyState) {
  for (State state : {State::kMenu, State::kPlaying, State::kFeedback, State::kLevelComplete,
                      State::kGameComplete, State::kLicense}) {
    SCOPED_TRACE(state_name(state));
    BrowserGame run;
    run.reach(state);
    RecordingScreen& screen = *run.media.screen;
    screen.clear();
    run.overlay->wrapped_draw();
    ASSERT_FALSE(screen.ops().empty());
    EXPECT_EQ(screen.ops().front(), DrawOp(FillOp{colors::BACKGROUND}));
    EXPECT_TRUE(screen.all<WhiteLayerOp>().empty());
    for (const ImageOp& image : screen.texts()) {
      EXPECT_EQ(image.text, "");  // the empty labels of the option frames
      EXPECT_EQ(image.width, 0);
    }
    if (state != State::kPlaying && state != State::kFeedback) {
      EXPECT_EQ(screen.ops().size(), 1u);  // the background alone
    }
  }
}

TEST(OverlayInstall, DesktopBuildInstallsNothing) {
  BrowserGame run(false);
  EXPECT_EQ(run.overlay, nullptr);
  EXPECT_EQ(run.game->ui_renderer.hooks(), nullptr);
  run.game->draw();
  EXPECT_FALSE(run.media.screen->text_strings().empty());  // the start menu drawn by the renderer
  EXPECT_EQ(run.page.lookups, 0);
}

// --- page actions -----------------------------------------------------------------

TEST(OverlayActions, AcceptedOnlyInTheirStatesAndComparedExactly) {
  const std::string actions[] = {"start", "next", "menu", " start", "Start", "menu "};
  struct Case {
    State state;
    std::vector<std::pair<std::string, State>> accepted;  // action -> state after it
  } cases[] = {
      {State::kMenu, {{"start", State::kPlaying}}},
      {State::kPlaying, {}},
      {State::kFeedback, {}},
      {State::kLevelComplete, {{"next", State::kPlaying}, {"menu", State::kMenu}}},
      {State::kGameComplete, {{"menu", State::kMenu}}},
      {State::kLicense, {{"menu", State::kMenu}}},
  };
  for (const Case& c : cases) {
    for (const std::string& action : actions) {
      SCOPED_TRACE(state_name(c.state) + " <- '" + action + "'");
      State after = c.state;
      bool accepted = false;
      for (const auto& [name, to] : c.accepted) {
        if (name == action) {
          after = to;
          accepted = true;
        }
      }
      BrowserGame run;
      run.reach(c.state);
      const int focus_before = run.page.focus_calls;
      run.act(action);
      EXPECT_TRUE(run.page.actions.empty());
      EXPECT_EQ(run.game->state, after);
      EXPECT_EQ(run.page.focus_calls, focus_before + (accepted ? 1 : 0));
    }
  }
}

TEST(OverlayActions, StartBeginsANewGameFromNothingOfTheLastOne) {
  BrowserGame run;
  run.reach(State::kGameComplete);
  run.act("menu");
  run.key(Key::kI);
  run.media.events.push_back(InputEvent::wheel(-3));
  run.frame();
  EXPECT_EQ(run.game->license_scroll_offset, 3);
  run.act("menu");
  run.act("start");

  EXPECT_EQ(run.game->state, State::kPlaying);
  EXPECT_EQ(run.game->total_score, 0);
  EXPECT_EQ(run.game->total_trials, 0);
  EXPECT_EQ(run.game->license_scroll_offset, 0);
  EXPECT_TRUE(run.game->summary_lines.empty());
  EXPECT_EQ(run.game->level_manager.get_level_info().level, 1);
  EXPECT_EQ(run.game->level_manager.get_level_info().question, 1);
  EXPECT_TRUE(run.game->session_active);
  EXPECT_EQ(run.row_statuses(), std::vector<std::string>{"completed"});  // the guide wrote none
  EXPECT_EQ(run.page.focus_calls, 4);
}

TEST(OverlayActions, MenuEndsTheSessionOnlyFromTheLevelResult) {
  struct Case {
    State from;
    std::vector<std::string> rows;
  } cases[] = {
      {State::kLevelComplete, {"stopped"}},
      {State::kGameComplete, {"completed"}},
      {State::kLicense, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(state_name(c.from));
    BrowserGame run;
    run.reach(c.from);
    run.act("menu");
    EXPECT_EQ(run.game->state, State::kMenu);
    EXPECT_FALSE(run.game->session_active);
    EXPECT_TRUE(run.game->summary_lines.empty());
    EXPECT_EQ(run.row_statuses(), c.rows);
    EXPECT_EQ(run.page.states.back(), kStartMenuText);
    EXPECT_TRUE(run.log_errors.empty());
  }
}

TEST(OverlayActions, NextGoesOnInTheSameSessionAndASecondNextIsIgnored) {
  BrowserGame run;
  run.act("start");
  run.game->start_level(2);
  run.play_level();
  ASSERT_EQ(run.game->state, State::kLevelComplete);
  run.page.actions = {std::string("next"), std::string("next")};
  run.frame();
  EXPECT_EQ(run.game->state, State::kPlaying);
  EXPECT_EQ(run.game->level_manager.current_level, 3);
  EXPECT_EQ(run.payload().leftLines, (std::vector<std::string>{"단계 4", "문항 1 / 5"}));
  const int focus = run.page.focus_calls;
  run.frame();
  EXPECT_TRUE(run.page.actions.empty());
  EXPECT_EQ(run.game->level_manager.current_level, 3);
  EXPECT_EQ(run.page.focus_calls, focus);
  EXPECT_TRUE(run.game->session_active);
  EXPECT_TRUE(run.row_statuses().empty());
}

TEST(OverlayActions, EscapeDuringFeedbackThenStartShowsNoOldToast) {
  BrowserGame run;
  run.reach(State::kFeedback);
  run.key(Key::kEscape);
  ASSERT_EQ(run.game->state, State::kMenu);
  ASSERT_GT(run.game->feedback_timer, 0);
  run.act("start");
  EXPECT_EQ(run.game->state, State::kPlaying);
  EXPECT_EQ(run.overlay->capture.toast, "");
  EXPECT_EQ(run.payload().toastText, "");
  EXPECT_EQ(run.row_statuses(), std::vector<std::string>{"stopped"});
}

TEST(OverlayActions, FailingPageCallsLeaveTheGameRunning) {
  BrowserGame run;
  run.page.focus_failures = 1;
  run.page.set_state_failures = 1;
  run.act("start");
  EXPECT_EQ(run.game->state, State::kPlaying);
  run.page.consume_failures = 1;
  run.page.actions.push_back(std::string("menu"));
  run.frame();  // consumeAction throws: the action stays in the page
  EXPECT_EQ(run.page.actions.size(), 1u);
  run.frame();
  EXPECT_TRUE(run.page.actions.empty());
  EXPECT_EQ(run.game->state, State::kPlaying);
}

}  // namespace
}  // namespace boralmi
