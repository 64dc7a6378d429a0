// The overlay on the real controller: a browser-build FakeMedia, a fake page,
// and the session log in a fresh folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/game.h"
#include "shared/csv.h"
#include "shared/player_roster.h"
#include "support/choice_game_peer.h"
#include "support/fake_media.h"
#include "support/fake_page.h"
#include "support/golden_payload.h"
#include "support/read_file.h"
#include "web/web_dom_overlay.h"

namespace boralmi {
namespace {

namespace fs = std::filesystem;
using State = GameState;

// The members every payload of a 1440 x 900 game has besides the seventeen
// the page has always read: the screen's size and the rest after a change of
// screen. (The page's own texts go with the first payload handed over only.)
Payload with_every_frame_members(Payload p) {
  p.screenWidth = 1440;
  p.screenHeight = 900;
  p.restMs = 500;
  // The keys the page hands on from anywhere but the canvas: those that open
  // and leave the game's screens, and those of reading aloud.
  p.screenKeys = {"KeyI", "KeyR", "KeyH", "KeyS", "KeyM", "Escape"};
  return p;
}

// The first payload handed over: with the page's own texts from the text table.
Payload with_page_texts(Payload p) {
  p.texts = page_texts(LanguageManager{});
  return p;
}

const std::string kMenuText =
    encode_payload(with_every_frame_members({.menuVisible = true, .blockPointer = true}));
// The start menu as the game's first payload.
const std::string kStartMenuText =
    encode_payload(with_page_texts(with_every_frame_members({.menuVisible = true, .blockPointer = true})));

// One game of the browser build with its page, frame by frame as the browser
// loop runs it.
class BrowserGame {
 public:
  BrowserGame() : media(true, "emscripten") {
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
    game = std::make_unique<Game>(media, make_screen_config(1440, 900), kBrowserHost, std::move(services));
    overlay = apply_web_dom_overlay(*game, page);
  }

  ChoiceGamePeer peer() { return ChoiceGamePeer(*game); }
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
  // Waits out the half second after a change of screen in which presses and keys do nothing.
  void settle() { frames(INPUT_REST_FRAMES); }
  // Once the question takes input, moves the focus to the right option (or the
  // one after it) and presses Return.
  void answer(bool right) {
    settle();
    const int target = (peer().current_trial().correct_index + (right ? 0 : 1)) % 4;
    for (int i = 0; i < target; ++i) media.events.push_back(InputEvent::key_down(Key::kDown));
    key(Key::kReturn);
  }
  // A right answer's feedback ends by itself; a wrong one's at a press.
  void wait_feedback() {
    for (int i = 0; i < 100 && game->current_state() == State::kFeedback; ++i) frame();
    if (game->current_state() == State::kFeedback) key(Key::kReturn);
    ASSERT_NE(game->current_state(), State::kFeedback);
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
        peer().start_level(TOTAL_LEVELS - 1);
        play_level();
        break;
      case State::kLicense:
        key(Key::kI);
        break;
      case State::kProgress:
        act("progress");
        break;
      case State::kPlayers:
        act("press other_player");
        break;
      case State::kNewPlayer:
        act("press other_player");
        settle();
        act("press add_player");
        break;
      case State::kMoveGame:
        FAIL() << "a game moves only once there are players and a game";
    }
    ASSERT_EQ(game->current_state(), state);
    settle();
  }

  Payload payload() const {
    return _build_payload(*game, overlay->_tavun_overlay_capture, overlay->_build_web_content_blocks());
  }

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

std::vector<StyleField> option_style() {
  return {{"fontSize", 49}, {"fontWeight", 800}, {"color", std::string("#30323e")},
          {"paddingX", 14}, {"paddingY", 8},     {"lineHeight", 1.15}};
}

// --- payload by state -----------------------------------------------------------

TEST(OverlayPayload, StartMenuIsHandedOverOnceByteForByte) {
  BrowserGame run;
  run.frames(5);
  EXPECT_EQ(run.page.states, std::vector<std::string>{kStartMenuText});
  EXPECT_TRUE(kStartMenuText.starts_with(start_menu_golden_head())) << kStartMenuText;
  EXPECT_NE(kStartMenuText.find(R"("texts": {"title": "\ubcf4\ub784\ubbf8", )"), std::string::npos);
  EXPECT_NE(kStartMenuText.find(R"("restMs": 500, )"), std::string::npos);
}

TEST(OverlayPayload, PlayingOnLevel3Question2) {
  BrowserGame run;
  run.act("start");
  run.peer().start_level(2);
  run.answer(true);
  run.wait_feedback();
  // A trial of known texts in place of the drawn one, in the drawn one's
  // layout: three lines of question, for which the board has grown.
  Trial trial = run.peer().current_trial();
  trial.prompt = "라면 1봉지 1,200원\n과자 1봉지 900원";
  trial.options = {"300원", "200원", "400원", "100원"};
  run.peer().replace_trial(trial);
  run.frame();

  Payload expected = with_every_frame_members({});
  expected.hudVisible = true;
  expected.leftLines = {"20단계 중 3단계", "5문제 중 두 번째"};
  expected.rightLines = {"이번 단계", "맞힌 문제 1"};
  expected.centerLine = "알맞은 것을 골라 주세요.";
  expected.contentBlocks.push_back({188,
                                    150,
                                    1064,
                                    199,
                                    trial.prompt,
                                    {{"fontSize", 49},
                                     {"fontWeight", 800},
                                     {"color", std::string("#30323e")},
                                     {"paddingX", 16},
                                     {"paddingY", 10},
                                     {"lineHeight", 1.25}},
                                    "question"});
  const int tops[] = {395, 517, 639, 761};
  for (int i = 0; i < 4; ++i) {
    expected.contentBlocks.push_back(
        {160, tops[i], 1120, 98, trial.options[static_cast<size_t>(i)], option_style(), "option", i});
  }
  expected.optionCount = 4;
  expected.focusIndex = 0;
  // The stop button at the bar's right end: its label and 24 pixels either side.
  expected.stopButton = ContentBlock{1296,
                                     24,
                                     116,
                                     80,
                                     "그만하기",
                                     {{"fontSize", 34},
                                      {"fontWeight", 800},
                                      {"color", std::string("#30323e")},
                                      {"paddingX", 0},
                                      {"paddingY", 0},
                                      {"lineHeight", 1.24}},
                                     "stop"};
  expected.barHeight = 96;
  // The question's blocks hand on the keys that move the ring, answer, stop and read again.
  expected.questionKeys = {"KeyH",      "Escape", "ArrowLeft", "ArrowRight", "ArrowUp",
                           "ArrowDown", "Space",  "Enter",     "NumpadEnter"};
  // The bar's box, and its right lines ending the gap of 24 left of the stop button.
  expected.topBar = Payload::TopBar{20, 16, 1400, 96, 1272};
  EXPECT_EQ(run.payload(), expected);

  ASSERT_FALSE(run.page.states.empty());
  const std::string& text = run.page.states.back();
  EXPECT_EQ(text, encode_payload(expected));
  EXPECT_NE(
      text.find(
          R"({"x": 188, "y": 150, "w": 1064, "h": 199, )"
          R"("text": "\ub77c\uba74 1\ubd09\uc9c0 1,200\uc6d0\n\uacfc\uc790 1\ubd09\uc9c0 900\uc6d0", )"
          R"("fontSize": 49, "fontWeight": 800, "color": "#30323e", "paddingX": 16, "paddingY": 10, )"
          R"("lineHeight": 1.25, "role": "question"}, {"x": 160, "y": 395, "w": 1120, "h": 98, )"
          R"("text": "300\uc6d0", "fontSize": 49, "fontWeight": 800, "color": "#30323e", "paddingX": 14, )"
          R"("paddingY": 8, "lineHeight": 1.15, "role": "option", "option": 0}, )"),
      std::string::npos)
      << text;
  EXPECT_NE(
      text.find(R"("secondaryLabelText": "", "optionCount": 4, "focusIndex": 0, "stopButton": {"x": 1296, )"
                R"("y": 24, "w": 116, "h": 80, "text": "\uadf8\ub9cc\ud558\uae30", "fontSize": 34, )"),
      std::string::npos)
      << text;
  EXPECT_NE(text.find(R"("lineHeight": 1.24, "role": "stop"}, "barHeight": 96, )"), std::string::npos)
      << text;
  EXPECT_TRUE(text.ends_with(R"("topBar": {"x": 20, "y": 16, "w": 1400, "h": 96, "linesEnd": 1272}})"))
      << text;
}

// A block's text, style and role as the page receives them, its place apart.
struct BlockText {
  std::string text;
  int font_size;
  std::string color;
  std::string role;
  int option = -1;
  friend bool operator==(const BlockText&, const BlockText&) = default;
  friend std::ostream& operator<<(std::ostream& os, const BlockText& b) {
    return os << "\"" << b.text << "\" " << b.font_size << " " << b.color << " " << b.role << " " << b.option;
  }
};

BlockText text_of(const ContentBlock& block) {
  BlockText out{block.text, 0, "", block.role, block.option};
  for (const auto& [name, value] : block.style) {
    if (name == "fontSize") out.font_size = std::get<int>(value);
    if (name == "color") out.color = std::get<std::string>(value);
  }
  return out;
}

Rect rect_of(const ContentBlock& block) { return {block.x, block.y, block.w, block.h}; }

bool inside(const Rect& inner, const Rect& outer) {
  return outer.x <= inner.x && inner.right() <= outer.right() && outer.y <= inner.y &&
         inner.bottom() <= outer.bottom();
}

// After an answer the page gets, behind the question and the options, the
// message (and, after a wrong answer, the hint) in the top bar left of the
// score, which stays where the bar's right lines stood, all three placed by
// the game, then the words of the marks on the options they mark; the
// progress lines and the centre line give way. Each change reaches the page
// once.
TEST(OverlayPayload, AnAnswerBringsMarksMessageAndHintWhereTheGamePlacedThem) {
  const std::string success = "#378155";
  const std::string error = "#d14545";
  for (const bool right : {true, false}) {
    SCOPED_TRACE(right ? "right" : "wrong");
    BrowserGame run;
    run.act("start");
    run.settle();
    Trial trial = run.peer().current_trial();
    trial.options = {"두부", "사과", "1,000원", "배"};
    run.peer().replace_trial(trial);
    run.peer().set_right_answer(2);
    run.frame();
    const Payload before = run.payload();
    const size_t sent = run.page.states.size();

    for (int i = 0; i < (right ? 2 : 3); ++i) run.media.events.push_back(InputEvent::key_down(Key::kDown));
    run.key(Key::kReturn);
    const Payload p = run.payload();
    EXPECT_TRUE(p.leftLines.empty());
    EXPECT_EQ(p.centerLine, "");
    EXPECT_TRUE(p.rightLines.empty()) << "the score is placed with the message";
    const std::vector<ContentBlock> kept(p.contentBlocks.begin(), p.contentBlocks.begin() + 5);
    EXPECT_EQ(kept, before.contentBlocks) << "the question and the options stay as they were";
    std::vector<BlockText> added;
    for (size_t i = 5; i < p.contentBlocks.size(); ++i) added.push_back(text_of(p.contentBlocks[i]));
    const std::vector<Rect> options = run.peer().option_rects();
    const Rect bar{20, 16, 1400, 96};
    const BlockText score{right ? "이번 단계\n맞힌 문제 1" : "이번 단계\n맞힌 문제 0", 34, "#30323e",
                          "score"};
    if (right) {
      EXPECT_EQ(p.toastText, "맞았습니다. 잘하셨습니다!");
      EXPECT_EQ(added, (std::vector<BlockText>{{"맞았습니다. 잘하셨습니다!", 49, success, "message"},
                                               score,
                                               {"정답", 49, success, "mark", 2}}));
    } else {
      EXPECT_EQ(p.toastText, "아쉽습니다. 정답은 ‘1,000원’입니다.");
      ASSERT_EQ(added.size(), 5u);
      EXPECT_EQ(added[0].text, p.toastText);
      EXPECT_EQ(added[0].color, error);
      EXPECT_EQ(added[0].role, "message");
      EXPECT_EQ(added[1], (BlockText{"화면을 누르면 다음으로 넘어갑니다.", 34, "#6a6e80", "hint"}));
      EXPECT_EQ(added[2], score);
      EXPECT_EQ(added[3], (BlockText{"정답", 49, success, "mark", 2}));
      EXPECT_EQ(added[4], (BlockText{"고른 답", 49, error, "mark", 3}));
      EXPECT_TRUE(inside(rect_of(p.contentBlocks[9]), options[3])) << "the wrong choice's mark";
    }
    const size_t messages = right ? 1 : 2;
    // The score's widest line, 7 code points of 17 pixels, ends 24 pixels left of the stop button.
    const ContentBlock& placed_score = p.contentBlocks[5 + messages];
    EXPECT_EQ(rect_of(placed_score), (Rect{1296 - 24 - 7 * 17, 16 + (96 - 2 * 42) / 2, 7 * 17, 2 * 42}));
    EXPECT_EQ(placed_score.style.back(), (StyleField{"textAlign", std::string("right")}));
    for (size_t i = 5; i < 5 + messages; ++i) {
      EXPECT_TRUE(inside(rect_of(p.contentBlocks[i]), bar)) << p.contentBlocks[i].text;
      EXPECT_LE(p.contentBlocks[i].x + p.contentBlocks[i].w, placed_score.x - 24) << "clear of the score";
    }
    EXPECT_TRUE(inside(rect_of(p.contentBlocks[6 + messages]), options[2])) << "the right option's mark";
    run.frames(right ? 50 : 600);  // the feedback stays (a wrong answer's until a press): nothing new
    EXPECT_EQ(run.game->current_state(), State::kFeedback);
    EXPECT_EQ(run.page.states.size(), sent + 1);

    run.wait_feedback();
    EXPECT_EQ(run.payload().toastText, "");
    EXPECT_EQ(run.payload().contentBlocks.size(), 5u);
    EXPECT_EQ(run.payload().leftLines, (std::vector<std::string>{"20단계 중 1단계", "5문제 중 두 번째"}));
    EXPECT_EQ(run.page.states.size(), sent + 2);
  }
}

// The three dialogs keep the words the payload has always carried in their
// kicker, title, text and labels; the page shows the table's words, sent
// beside them. The guide's dialog alone carries its lines, and which of them
// are about keys.
TEST(OverlayPayload, ModalStatesCarryTheirDialogAndNothingOfTheGameScreen) {
  const LanguageManager lang;
  const std::string menu = "메인으로";
  const std::string keys = "스페이스바나 엔터 키를 눌러도 됩니다.";
  struct Case {
    State state;
    ModalRecord modal;
  } cases[] = {
      {State::kLevelComplete,
       {.modalKicker = "ROUND CLEAR",
        .modalTitle = "단계를 마쳤습니다",
        .modalBody = "다음 단계 버튼이나 스페이스바로 계속 진행할 수 있습니다.",
        .modalLines = {"5문제 가운데 4문제를 맞혔습니다."},
        .primaryAction = "next",
        .primaryLabel = "다음 단계",
        .secondaryAction = "menu",
        .secondaryLabel = menu,
        .modalKickerText = "단계 결과",
        .modalTitleText = "1단계를 마쳤습니다",
        .modalBodyText = "‘다음 단계’를 누르면 이어서 합니다.",
        .modalKeysText = keys,
        .primaryLabelText = "다음 단계",
        .secondaryLabelText = "처음 화면으로"}},
      {State::kGameComplete,
       {.modalKicker = "COMPLETE",
        .modalTitle = "모든 단계를 마쳤습니다",
        .modalBody = "메인으로 돌아가면 다시 처음부터 시작할 수 있습니다.",
        .modalLines = {"5문제 가운데 5문제를 맞혔습니다."},
        .primaryAction = "menu",
        .primaryLabel = menu,
        .modalKickerText = "최종 결과",
        .modalTitleText = "모든 단계를 마쳤습니다",
        .modalBodyText = "‘처음 화면으로’를 누르면 처음부터 다시 할 수 있습니다.",
        .modalKeysText = keys,
        .primaryLabelText = "처음 화면으로"}},
      {State::kLicense,
       {.modalKicker = "GUIDE",
        .modalTitle = "게임 안내",
        .modalBody = "메인으로 돌아가기 버튼이나 Esc 키로 빠져나올 수 있습니다.",
        .primaryAction = "menu",
        .primaryLabel = menu,
        .guideLines = lang.get_license_lines(),
        .modalKickerText = "게임 안내",
        .modalTitleText = "게임 안내",
        .modalBodyText = "‘처음 화면으로’를 누르면 안내를 닫습니다.",
        .modalKeysText = "Esc 키를 눌러도 됩니다.",
        .primaryLabelText = "처음 화면으로",
        .guideKeyLines = {2, 6, 7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(state_name(c.state));
    BrowserGame run;
    run.reach(c.state);
    const ModalRecord& m = c.modal;
    Payload expected = with_every_frame_members({});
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
    expected.modalKickerText = m.modalKickerText;
    expected.modalTitleText = m.modalTitleText;
    expected.modalBodyText = m.modalBodyText;
    expected.modalKeysText = m.modalKeysText;
    expected.primaryLabelText = m.primaryLabelText;
    expected.secondaryLabelText = m.secondaryLabelText;
    expected.guideLines = m.guideLines;
    expected.guideKeyLines = m.guideKeyLines;
    EXPECT_EQ(run.payload(), expected);
    ASSERT_FALSE(run.page.states.empty());
    // I pressed before the first frame: the guide is the first state handed over, with the page texts.
    const bool first = run.page.states.size() == 1;
    EXPECT_EQ(run.page.states.back(), encode_payload(first ? with_page_texts(expected) : expected));
    // Only the guide's dialog carries the guide's lines, and the key lines are those about keys.
    EXPECT_EQ(run.page.states.back().find(R"("guideLines": [)") != std::string::npos,
              c.state == State::kLicense);
    for (const int i : m.guideKeyLines)
      EXPECT_NE(m.guideLines[static_cast<size_t>(i)].find("키"), std::string::npos);
  }
}

// After two games left part-way, "progress" opens the dialog of both, from the
// logs; the figures go with that dialog only.
TEST(OverlayPayload, ProgressDialogCarriesBothGamesOnlyWhileItShows) {
  BrowserGame run;
  run.act("start");
  run.play_level(1);
  run.settle();
  run.act("menu");
  run.settle();
  run.act("end");
  run.settle();
  run.act("start");
  run.answer(true);
  run.wait_feedback();
  run.settle();
  run.key(Key::kEscape);
  run.settle();
  run.act("end");
  ASSERT_EQ(run.row_statuses(), (std::vector<std::string>{"stopped", "stopped"}));
  EXPECT_EQ(run.page.states.back().find(R"("progress")"), std::string::npos);

  run.settle();
  run.act("progress");
  ASSERT_EQ(run.game->current_state(), State::kProgress);
  const Payload p = run.payload();
  EXPECT_TRUE(p.modalVisible && p.blockPointer && !p.menuVisible);
  EXPECT_EQ(p.modalTitle, "지난 기록");
  EXPECT_EQ(p.primaryAction, "menu");
  EXPECT_EQ(p.primaryLabelText, "처음 화면으로");
  EXPECT_EQ(p.secondaryAction, "");
  ASSERT_TRUE(p.progress.has_value());
  ASSERT_EQ(p.progress->games.size(), 2u);
  EXPECT_EQ(p.progress->games[0].share, "80%");  // 4 of its 5 answers
  EXPECT_EQ(p.progress->games[0].reached, "1단계까지");
  EXPECT_EQ(p.progress->games[1].share, "100%");  // its 1 answer
  EXPECT_TRUE(p.progress->games[0].stopped && p.progress->games[1].stopped);
  EXPECT_EQ(run.page.states.back(), encode_payload(p));
  EXPECT_NE(run.page.states.back().find(R"("progress": {"emptyNote": "", )"), std::string::npos);

  run.settle();
  run.act("menu");
  EXPECT_EQ(run.game->current_state(), State::kMenu);
  EXPECT_EQ(run.page.states.back(), kMenuText);
}

TEST(OverlayPayload, OutsidePlayAToastAndBlocksAreNotSentButACapturedHudIs) {
  BrowserGame run;
  run.frame();
  const CaptureRecord capture{HudRecord{{"L"}, "C", {"R"}}, "toast", std::nullopt,
                              ContentBlock{9, 10, 11, 12, "그만하기", {}}};
  const Payload p =
      _build_payload(*run.game, capture, {{1, 2, 3, 4, "left over", {}}, {5, 6, 7, 8, "mark", {}}});
  EXPECT_EQ(p.toastText, "");
  EXPECT_TRUE(p.contentBlocks.empty());
  EXPECT_FALSE(p.stopButton.has_value());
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
  EXPECT_EQ(run.game->current_state(), State::kMenu);
  EXPECT_TRUE(run.page.states.empty());

  run.page.present = true;
  run.page.actions.clear();
  run.frame();
  run.frame();
  EXPECT_EQ(run.page.states, std::vector<std::string>{kStartMenuText});
}

// A failed setState in the menu would otherwise leave the page stale for as long as the menu shows.
TEST(OverlayPayload, AFailedSetStateIsOfferedAgainAtTheNextFrameOnly) {
  BrowserGame run;
  run.page.set_state_failures = 1;
  run.frame();
  EXPECT_EQ(run.page.states.size(), 1u);
  run.frames(5);
  EXPECT_EQ(run.page.states, std::vector<std::string>(2, kStartMenuText));
}

// --- the canvas -----------------------------------------------------------------

// A phone turned upright during a question, and back: the game goes on where
// it was (state, session, totals, focus), the page learns the new screen's
// size, and the question and its answers are laid out within that screen,
// the question above the answers and no smaller; turned back, the page gets
// the very layout it had before. After half a second's rest the answer counts
// as usual.
TEST(OverlayScreen, ATurnedPageKeepsTheGameAndLaysTheQuestionOutForItsShape) {
  BrowserGame run;
  run.reach(State::kPlaying);
  run.key(Key::kDown);
  const Payload before = run.payload();
  ASSERT_EQ(before.contentBlocks.size(), 5u);

  run.game->resize_screen(make_screen_config(720, 1558));
  run.frame();
  const Payload upright = run.payload();
  EXPECT_EQ(std::make_pair(upright.screenWidth, upright.screenHeight), std::make_pair(720, 1558));
  EXPECT_EQ(std::make_pair(run.media.screen->width(), run.media.screen->height()), std::make_pair(720, 1558));
  EXPECT_EQ(run.game->current_state(), State::kPlaying);
  EXPECT_TRUE(run.game->session_running());
  EXPECT_EQ(run.peer().keyboard_focus_index(), 1);
  EXPECT_EQ(upright.leftLines, before.leftLines);
  ASSERT_EQ(upright.contentBlocks.size(), 5u);
  const Rect screen{0, 0, 720, 1558};
  const ContentBlock& question = upright.contentBlocks[0];
  EXPECT_EQ(question.text, before.contentBlocks[0].text);
  EXPECT_TRUE(inside(rect_of(question), screen));
  for (size_t i = 1; i < 5; ++i) {
    const ContentBlock& option = upright.contentBlocks[i];
    SCOPED_TRACE(option.text);
    EXPECT_EQ(option.text, before.contentBlocks[i].text);
    EXPECT_TRUE(inside(rect_of(option), screen));
    EXPECT_GE(option.y, upright.contentBlocks[i - 1].y + upright.contentBlocks[i - 1].h);
    EXPECT_GE(text_of(question).font_size, text_of(option).font_size);
  }

  run.game->resize_screen(make_screen_config(1440, 900));
  run.frame();
  EXPECT_EQ(run.payload(), before);

  // Everything moved: a key at once does nothing, and after the half second it answers.
  run.key(Key::kReturn);
  EXPECT_EQ(run.game->current_state(), State::kPlaying);
  run.settle();
  run.key(Key::kReturn);
  EXPECT_EQ(run.game->current_state(), State::kFeedback);
  EXPECT_EQ(run.peer().answered_index(), 1);
  EXPECT_EQ(run.peer().total_trials(), 1);
}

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

// --- page actions -----------------------------------------------------------------

// Which state takes which of the page's actions: the page and the overlay
// forward every action, and the game alone decides. Keys forwarded by the page
// act as on the game's canvas; the keypad's Enter answers nothing.
TEST(OverlayActions, AcceptedOnlyInTheirStatesAndComparedExactly) {
  const std::string actions[] = {"start",          "next",       "menu",     "progress",  "guide",
                                 "answer 0 mouse", "key Escape", "key KeyI", "key Enter", "key NumpadEnter",
                                 " start",         "Start",      "menu ",    "Progress",  "key Tab",
                                 "key enter",      "stop",       "resume",   "end"};
  struct Case {
    State state;
    std::vector<std::pair<std::string, State>> accepted;  // action -> state after it
  } cases[] = {
      {State::kMenu,
       {{"start", State::kPlaying},
        {"progress", State::kProgress},
        {"guide", State::kLicense},
        {"key KeyI", State::kLicense},
        {"key Enter", State::kPlaying}}},
      // Escape and "stop" ask the stop question over the screen, whose state stays.
      {State::kPlaying,
       {{"answer 0 mouse", State::kFeedback},
        {"key Escape", State::kPlaying},
        {"stop", State::kPlaying},
        {"key Enter", State::kFeedback}}},
      {State::kFeedback,
       {{"answer 0 mouse", State::kPlaying},
        {"key Escape", State::kFeedback},
        {"stop", State::kFeedback},
        {"key Enter", State::kPlaying}}},
      {State::kLevelComplete,
       {{"next", State::kPlaying},
        {"menu", State::kLevelComplete},  // asks the stop question first
        {"key Enter", State::kPlaying},
        {"key Escape", State::kLevelComplete}}},
      {State::kGameComplete,
       {{"menu", State::kMenu}, {"key Enter", State::kMenu}, {"key Escape", State::kMenu}}},
      {State::kLicense, {{"menu", State::kMenu}, {"key Escape", State::kMenu}, {"key Enter", State::kMenu}}},
      {State::kProgress, {{"menu", State::kMenu}, {"key Escape", State::kMenu}, {"key Enter", State::kMenu}}},
  };
  for (const Case& c : cases) {
    for (const std::string& action : actions) {
      SCOPED_TRACE(std::string(state_name(c.state)) + " <- '" + action + "'");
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
      EXPECT_EQ(run.game->current_state(), after);
      EXPECT_EQ(run.page.focus_calls, focus_before + (accepted ? 1 : 0));
    }
  }
}

// In the half second after a change of screen the game takes no answer and
// no key from the page, as on its own screen.
TEST(OverlayActions, AnswersAndKeysRestAfterAChangeOfScreen) {
  BrowserGame run;
  run.act("start");
  for (const std::string action : {"answer 0 mouse", "key Enter", "key Escape"}) {
    run.act(action);
    EXPECT_EQ(run.game->current_state(), State::kPlaying) << action;
  }
  run.frames(INPUT_REST_FRAMES - 4);  // the start's frame and the three above were the first four
  run.act("key Escape");
  EXPECT_TRUE(run.game->stop_question_shown());
}

// The page sends every press at once; the game drops one that comes in the
// half second after a change of screen, whichever button it is: the second
// press of a double tap acts on nothing. Half a second on, the same press acts.
TEST(OverlayActions, EveryPageButtonRestsAfterAChangeOfScreen) {
  using Where = std::pair<State, bool>;  // the state, and whether the stop question shows
  const struct Case {
    const char* name;
    State from;
    std::string first;   // changes the screen
    std::string second;  // the press right after it
    Where then;          // where the second press leads once the rest is over
  } cases[] = {
      {"final result: menu, start", State::kGameComplete, "menu", "start", {State::kPlaying, false}},
      {"menu: start, stop", State::kMenu, "start", "stop", {State::kPlaying, true}},
      {"question: stop, end", State::kPlaying, "stop", "end", {State::kMenu, false}},
      {"feedback: stop, resume", State::kFeedback, "stop", "resume", {State::kFeedback, false}},
      {"level result: next, stop", State::kLevelComplete, "next", "stop", {State::kPlaying, true}},
      {"menu: guide, menu", State::kMenu, "guide", "menu", {State::kMenu, false}},
      {"menu: players, new player",
       State::kMenu,
       "press other_player",
       "press add_player",
       {State::kNewPlayer, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BrowserGame run;
    run.reach(c.from);
    const auto where = [&run] { return Where{run.game->current_state(), run.game->stop_question_shown()}; };
    run.act(c.first);
    const Where shown = where();
    ASSERT_NE(shown, (Where{c.from, false})) << "the first press changed the screen";
    const int focus = run.page.focus_calls;
    run.act(c.second);
    EXPECT_EQ(where(), shown) << "the press in the rest did nothing";
    EXPECT_EQ(run.page.focus_calls, focus);
    run.settle();
    run.act(c.second);
    EXPECT_EQ(where(), c.then);
  }
}

// The top bar's stop button reaches the page where the game placed it, at
// least 80 logical pixels high (44 CSS pixels on the smallest screens the page
// scales to), and only while the question screen shows. Its press asks the stop
// question, which the page shows as a dialog over the game: "계속하기" first
// (the page focuses it), then "그만하기". While it shows nothing else of the
// game is taken; "resume" goes on where the game was, "end" stops it.
TEST(OverlayActions, TheStopButtonAsksAndOnlyItsAnswersAreTaken) {
  BrowserGame run;
  run.reach(State::kMenu);
  EXPECT_FALSE(run.payload().stopButton.has_value());
  run.reach(State::kFeedback);
  EXPECT_TRUE(run.payload().stopButton.has_value());
  run.wait_feedback();
  run.settle();
  const Payload playing = run.payload();
  ASSERT_TRUE(playing.stopButton.has_value());
  const ContentBlock& stop = *playing.stopButton;
  EXPECT_EQ(stop.text, "그만하기");
  EXPECT_EQ(stop.role, "stop");
  EXPECT_GE(stop.h, 80);
  EXPECT_LE(stop.x + stop.w, 1420);
  EXPECT_GE(stop.y, 16);
  EXPECT_LE(stop.y + stop.h, 16 + 96);
  EXPECT_NE(encode_payload(playing).find(R"("stopButton": {"x": )"), std::string::npos);

  run.act("stop");
  ASSERT_TRUE(run.game->stop_question_shown());
  const Payload asked = run.payload();
  EXPECT_TRUE(asked.modalVisible);
  EXPECT_TRUE(asked.blockPointer);
  EXPECT_TRUE(asked.hudVisible) << "the game stays under the question";
  EXPECT_EQ(asked.modalTitle, "게임을 그만할까요? 지금까지 푼 문제는 기록됩니다.");
  EXPECT_EQ(asked.primaryAction, "resume");
  EXPECT_EQ(asked.primaryLabel, "계속하기");
  EXPECT_EQ(asked.secondaryAction, "end");
  EXPECT_EQ(asked.secondaryLabel, "그만하기");
  run.settle();
  for (const std::string action : {"answer 0 mouse", "stop", "menu", "next", "start", "key Enter"}) {
    run.act(action);
    EXPECT_EQ(run.game->current_state(), State::kPlaying) << action;
  }
  EXPECT_FALSE(run.game->stop_question_shown()) << "Enter pressed 계속하기";
  EXPECT_EQ(run.peer().total_trials(), 1);

  run.settle();
  run.act("stop");
  run.settle();
  run.act("resume");
  EXPECT_FALSE(run.game->stop_question_shown());
  EXPECT_FALSE(run.payload().modalVisible);
  run.settle();
  run.act("stop");
  run.settle();
  run.act("end");
  EXPECT_EQ(run.game->current_state(), State::kMenu);
  EXPECT_EQ(run.row_statuses(), std::vector<std::string>{"stopped"});
  EXPECT_EQ(run.page.states.back(), kMenuText);
  EXPECT_EQ(run.page.focus_calls, 7) << "start, stop, Enter, stop, resume, stop, end: the refused ask none";

  // On the level result Escape asks over its dialog; "resume" brings the dialog back.
  BrowserGame result;
  result.reach(State::kLevelComplete);
  result.key(Key::kEscape);
  EXPECT_EQ(result.payload().primaryAction, "resume");
  result.settle();
  result.act("next");
  EXPECT_EQ(result.game->current_state(), State::kLevelComplete);
  result.act("resume");
  EXPECT_EQ(result.payload().primaryAction, "next");
  EXPECT_TRUE(result.row_statuses().empty());
}

TEST(OverlayActions, StartBeginsANewGameFromNothingOfTheLastOne) {
  BrowserGame run;
  run.reach(State::kGameComplete);
  run.act("menu");
  run.settle();
  run.key(Key::kI);
  run.peer().license_scroll_offset() = 3;  // as a longer guide, scrolled, would leave it
  run.settle();
  run.act("menu");
  run.settle();
  run.act("start");

  EXPECT_EQ(run.game->current_state(), State::kPlaying);
  EXPECT_EQ(run.peer().total_score(), 0);
  EXPECT_EQ(run.peer().total_trials(), 0);
  EXPECT_EQ(run.peer().license_scroll_offset(), 0);
  EXPECT_TRUE(run.peer().summary_lines().empty());
  EXPECT_EQ(run.peer().level_manager().get_level_info().level, 1);
  EXPECT_EQ(run.peer().level_manager().get_level_info().question, 1);
  EXPECT_TRUE(run.game->session_running());
  EXPECT_EQ(run.row_statuses(), std::vector<std::string>{"completed"});  // the guide wrote none
  EXPECT_EQ(run.page.focus_calls, 4);
}

// "처음 화면으로" on the level result asks the stop question first, which says
// that the next game starts at level 1; only its "그만하기" ends the session.
TEST(OverlayActions, MenuEndsTheSessionOnlyFromTheLevelResultAfterTheQuestion) {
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
    if (c.from == State::kLevelComplete) {
      const Payload asked = run.payload();
      EXPECT_EQ(run.game->current_state(), State::kLevelComplete);
      EXPECT_TRUE(run.game->session_running());
      EXPECT_EQ(asked.modalTitleText, "게임을 그만할까요? 지금까지 푼 문제는 기록됩니다.");
      EXPECT_EQ(asked.modalBodyText, "그만하면 다음에는 1단계부터 다시 시작합니다.");
      EXPECT_EQ(asked.secondaryAction, "end");
      run.settle();
      run.act("end");
    }
    EXPECT_EQ(run.game->current_state(), State::kMenu);
    EXPECT_FALSE(run.game->session_running());
    EXPECT_TRUE(run.peer().summary_lines().empty());
    EXPECT_EQ(run.row_statuses(), c.rows);
    EXPECT_EQ(run.page.states.back(), kMenuText);
    EXPECT_TRUE(run.log_errors.empty());
  }
}

TEST(OverlayActions, NextGoesOnInTheSameSessionAndASecondNextIsIgnored) {
  BrowserGame run;
  run.act("start");
  run.peer().start_level(2);
  run.play_level();
  ASSERT_EQ(run.game->current_state(), State::kLevelComplete);
  run.settle();
  run.page.actions = {std::string("next"), std::string("next")};
  run.frame();
  EXPECT_EQ(run.game->current_state(), State::kPlaying);
  EXPECT_EQ(run.peer().level_manager().current_level(), 3);
  EXPECT_EQ(run.payload().leftLines, (std::vector<std::string>{"20단계 중 4단계", "5문제 중 첫 번째"}));
  const int focus = run.page.focus_calls;
  run.frame();
  EXPECT_TRUE(run.page.actions.empty());
  EXPECT_EQ(run.peer().level_manager().current_level(), 3);
  EXPECT_EQ(run.page.focus_calls, focus);
  EXPECT_TRUE(run.game->session_running());
  EXPECT_TRUE(run.row_statuses().empty());
}

TEST(OverlayActions, EscapeDuringFeedbackThenStartShowsNoOldToast) {
  BrowserGame run;
  run.reach(State::kFeedback);
  run.key(Key::kEscape);
  run.settle();
  run.key(Key::kRight);
  run.key(Key::kReturn);
  ASSERT_EQ(run.game->current_state(), State::kMenu);
  ASSERT_GT(run.peer().feedback_timer(), 0);
  run.peer().input_guard_frames() = 0;  // the rest cut: the start comes while the old message runs
  run.act("start");
  EXPECT_EQ(run.game->current_state(), State::kPlaying);
  EXPECT_EQ(run.overlay->_tavun_overlay_capture.toast, "");
  EXPECT_EQ(run.payload().toastText, "");
  EXPECT_EQ(run.row_statuses(), std::vector<std::string>{"stopped"});
}

TEST(OverlayActions, FailingPageCallsLeaveTheGameRunning) {
  BrowserGame run;
  run.page.focus_failures = 1;
  run.page.set_state_failures = 1;
  run.act("start");
  EXPECT_EQ(run.game->current_state(), State::kPlaying);
  run.page.consume_failures = 1;
  run.page.actions.push_back(std::string("menu"));
  run.frame();  // consumeAction throws: the action stays in the page
  EXPECT_EQ(run.page.actions.size(), 1u);
  run.frame();
  EXPECT_TRUE(run.page.actions.empty());
  EXPECT_EQ(run.game->current_state(), State::kPlaying);
}

TEST(OverlayActions, ActionTextsAreReadExactly) {
  using Kind = Command::Kind;
  const std::pair<std::string, std::optional<Command>> cases[] = {
      {"start", Command::press(ScreenButton::kStart)},
      {"press start", Command::press(ScreenButton::kStart)},
      {"guide", Command::press(ScreenButton::kGuide)},
      {"progress", Command::press(ScreenButton::kProgress)},
      {"next", Command::press(ScreenButton::kNext)},
      {"menu", Command::press(ScreenButton::kMenu)},
      {"press menu", Command::press(ScreenButton::kMenu)},
      {"stop", Command{.kind = Kind::kStop}},
      {"resume", Command::press(ScreenButton::kKeepPlaying)},
      {"end", Command::press(ScreenButton::kStopGame)},
      {"Stop", std::nullopt},
      {"end ", std::nullopt},
      {"answer 0 keyboard", Command{.kind = Kind::kAnswer, .input = AnswerInput::kKeyboard, .index = 0}},
      {"answer 3 touch", Command{.kind = Kind::kAnswer, .input = AnswerInput::kTouch, .index = 3}},
      {"answer 12 mouse", Command{.kind = Kind::kAnswer, .input = AnswerInput::kMouse, .index = 12}},
      {"key ArrowDown", Command{.kind = Kind::kKey, .key = Key::kDown}},
      {"key Space", Command{.kind = Kind::kKey, .key = Key::kSpace}},
      {"key NumpadEnter", Command{.kind = Kind::kKey, .key = Key::kKeypadEnter}},
      {"key KeyH", Command{.kind = Kind::kKey, .key = Key::kH}},
      {"reading on", Command{.kind = Kind::kReading, .on = true}},
      {"reading off", Command{.kind = Kind::kReading, .on = false}},
      {"again", Command{.kind = Kind::kReadAgain}},
      {"records", Command{.kind = Kind::kRecords}},
      {"reading", std::nullopt},
      {"reading On", std::nullopt},
      {"key Tab", std::nullopt},
      {"key  Space", std::nullopt},
      {"key", std::nullopt},
      {"Guide", std::nullopt},
      {"answer 1", std::nullopt},
      {"answer 1 ", std::nullopt},
      {"answer  1 keyboard", std::nullopt},
      {"answer -1 keyboard", std::nullopt},
      {"answer 123 keyboard", std::nullopt},
      {"answer 1 Keyboard", std::nullopt},
      {"answer 1 keyboard ", std::nullopt},
      {"Answer 1 keyboard", std::nullopt},
      {"answer x keyboard", std::nullopt},
      {"press other_player", Command::press(ScreenButton::kOtherPlayer)},
      {"press player 2", Command::press(ScreenButton::kPlayer, 2)},
      {"press confirm_move", Command::press(ScreenButton::kConfirmMove)},
      {"press player", std::nullopt},
      {"press player -1", std::nullopt},
      {"press player 12345", std::nullopt},
      {"press add_player 1", std::nullopt},
      {"press Add_player", std::nullopt},
      {"press ", std::nullopt},
      {"fields 김영희\nP017", Command{.kind = Kind::kFields, .text = "김영희", .code = "P017"}},
      {"fields \n", Command{.kind = Kind::kFields}},
      {"fields 김영희", std::nullopt},
      {"fields a\nb\nc", std::nullopt},
  };
  for (const auto& [text, action] : cases) EXPECT_EQ(parse_page_action(text), action) << "'" << text << "'";
}

// The page's option buttons answer through the game's own path: the ring goes
// to the answer, the answers log names the input, the feedback goes on at the
// next press, and each rests for half a second after the screen changed.
TEST(OverlayActions, AnOptionPressFromThePageAnswersAndGoesOn) {
  BrowserGame run;
  run.act("start");
  run.act("answer 2 touch");  // in the half second after the question appeared
  EXPECT_EQ(run.game->current_state(), State::kPlaying);
  EXPECT_EQ(run.page.focus_calls, 1);

  run.settle();
  run.key(Key::kDown);
  EXPECT_EQ(run.payload().optionCount, 4);
  EXPECT_EQ(run.payload().focusIndex, 1);
  run.peer().set_right_answer(0);
  run.act("answer 2 touch");
  EXPECT_EQ(run.game->current_state(), State::kFeedback);
  EXPECT_EQ(run.peer().answered_index(), 2);
  EXPECT_EQ(run.payload().focusIndex, 2);
  EXPECT_EQ(run.page.focus_calls, 2);
  run.act("answer 5 keyboard");  // no such option
  run.settle();
  ASSERT_EQ(run.game->current_state(), State::kFeedback);  // a wrong answer waits for a press
  run.act("answer 0 keyboard");
  EXPECT_EQ(run.game->current_state(), State::kPlaying);
  EXPECT_EQ(run.peer().level_manager().get_level_info().question, 2);
  EXPECT_EQ(run.payload().focusIndex, 0);

  const auto rows =
      parse_csv(read_file(run.dir / "session_logs" / answer_log_file_name("halvek_66_price_compare")));
  ASSERT_TRUE(rows.has_value());
  ASSERT_EQ(rows->size(), 2u);
  const auto& header = rows->front();
  const auto input = std::find(header.begin(), header.end(), "input") - header.begin();
  EXPECT_EQ(rows->back().at(static_cast<size_t>(input)), "touch");
}

// --- players -------------------------------------------------------------------

// A player's order of levels through the page: chosen with the form's button
// (what was typed kept), then the menu's sentence and its way to start at
// 1단계, and the level result's line of what comes next.
TEST(OverlayPlayers, TheFormsOrderOfLevelsReachesTheMenuAndTheLevelResult) {
  BrowserGame g;
  g.reach(State::kNewPlayer);
  g.act("fields 김영희\n");
  g.act("press level_order");
  ASSERT_EQ(g.game->current_state(), State::kNewPlayer);
  EXPECT_EQ(g.payload().modalChoices.back(), (PageChoice{"press level_order", "단계: 실력에 맞춰"}));
  EXPECT_EQ(g.payload().modalForm->name, "김영희");
  g.settle();
  g.act("press save_player");
  g.settle();
  g.act("press player 0");
  ASSERT_EQ(g.game->current_state(), State::kMenu);
  EXPECT_EQ(g.payload().menuStart, "1단계부터 시작합니다");
  EXPECT_EQ(g.payload().menuFromFirst, "") << "nothing lower than 1단계 to offer";

  // Five right at 1단계: the result says 2단계 comes next, and the next level is 2단계.
  g.settle();
  g.act("start");
  g.play_level(0);
  ASSERT_EQ(g.game->current_state(), State::kLevelComplete);
  EXPECT_EQ(g.payload().modalLines.back(), "다음은 2단계입니다.");
  g.settle();
  g.act("next");
  EXPECT_EQ(g.peer().level_manager().get_level_info().level, 2);
  g.play_level(1);  // four right at 2단계: 2단계 again
  EXPECT_EQ(g.payload().modalLines.back(), "2단계를 한 번 더 합니다.");
  g.settle();
  g.act("next");
  g.play_level(0);
  g.settle();
  g.act("next");
  EXPECT_EQ(g.peer().level_manager().get_level_info().level, 3);
  g.play_level(0);
  g.settle();
  g.act("menu");  // the level result's 처음 화면으로 asks first
  g.settle();
  g.act("end");
  ASSERT_EQ(g.game->current_state(), State::kMenu);
  EXPECT_EQ(g.payload().menuStart, "2단계부터 시작합니다") << "one below 3단계, the highest with four right";
  EXPECT_EQ(g.payload().menuFromFirst, "1단계부터 하기");

  // Rows the page's store reads in after the menu showed (another copy's, or
  // the store's late read): the menu follows them once the page says so.
  {
    std::ofstream answers(fs::path(g.payload().logFolder) / answer_log_file_name("halvek_66_price_compare"),
                          std::ios::binary | std::ios::app);
    for (int n = 1; n <= 5; ++n) {
      answers << "2026-12-20T09:00:00," << n << ",9," << n << ",gap,q,a | b,a,a,1,900,mouse,2026-12-20T09:0"
              << n << ":00\r\n";
    }
  }
  EXPECT_EQ(g.payload().menuStart, "2단계부터 시작합니다");
  g.act("records");
  EXPECT_EQ(g.payload().menuStart, "8단계부터 시작합니다");

  g.settle();
  g.act("press start_first");
  ASSERT_EQ(g.game->current_state(), State::kPlaying);
  EXPECT_EQ(g.peer().level_manager().get_level_info().level, 1);
  g.act("records");
  EXPECT_EQ(g.game->current_state(), State::kPlaying) << "only the menu reads them";
}

// The page's players: the same screens as the desktop's, as dialogs whose
// buttons send "press" actions, and a form whose fields come with "fields".
TEST(OverlayPlayers, TwoPlayersTakeTurnsAndTheLastGameMovesThroughThePage) {
  BrowserGame g;
  g.reach(State::kMenu);
  EXPECT_EQ(g.payload().menuPlayer, "");
  EXPECT_EQ(g.payload().fileLabel, "");
  EXPECT_EQ(encode_payload(g.payload()).find("logFolder"), std::string::npos);
  g.act("press add_player");
  EXPECT_EQ(g.game->current_state(), State::kMenu) << "a button the menu does not show";

  g.reach(State::kNewPlayer);
  Payload form = g.payload();
  ASSERT_TRUE(form.modalForm.has_value());
  EXPECT_EQ(form.modalTitleText, "새 사람 추가");
  EXPECT_EQ(form.modalForm->nameLabel, "이름");
  EXPECT_EQ(form.modalForm->codeLabel, "연구 번호 (없으면 비워 두세요)");
  EXPECT_EQ(form.modalChoices, (std::vector<PageChoice>{{"press save_player", "추가하기"},
                                                        {"press menu", "처음 화면으로"},
                                                        {"press level_order", "단계: 1단계부터 차례로"}}));
  EXPECT_EQ(form.primaryAction, "");

  // Refused: the form stays and says why; nothing is written.
  g.act("fields  \nP017");
  g.act("press save_player");
  EXPECT_EQ(g.game->current_state(), State::kNewPlayer);
  EXPECT_EQ(g.payload().modalForm->message, "이름을 적어 주세요.");
  EXPECT_EQ(g.payload().modalForm->code, "P017");
  EXPECT_FALSE(fs::exists(g.dir / "session_logs" / "players" / "players.json"));

  // Added, 김영희 is on the list, the ring on her name; who played before
  // still plays until she is chosen.
  g.act("fields 김영희\nP017");
  g.act("press save_player");
  ASSERT_EQ(g.game->current_state(), State::kPlayers);
  const Payload added = g.payload();
  EXPECT_EQ(added.modalLines,
            std::vector<std::string>{"김영희 님을 목록에 넣었습니다. 하실 분의 이름을 누르세요."});
  EXPECT_EQ(added.modalChoices, (std::vector<PageChoice>{{"press player 0", "김영희"},
                                                         {"press player 1", "이름 없이 하기", true},
                                                         {"press add_player", "새 사람 추가"},
                                                         {"press join_centre", "센터에 연결"},
                                                         {"press menu", "처음 화면으로"}}));
  EXPECT_EQ(added.modalFocus, 0);
  EXPECT_EQ(added.fileLabel, "");
  g.settle();
  g.act("press player 0");
  ASSERT_EQ(g.game->current_state(), State::kMenu);
  EXPECT_EQ(g.payload().menuPlayer, "김영희 님");
  EXPECT_EQ(g.payload().fileLabel, "P017");
  const fs::path yeonghui_dir = g.payload().logFolder;
  EXPECT_EQ(yeonghui_dir.parent_path(), g.dir / "session_logs" / "players");
  EXPECT_TRUE(is_player_id(yeonghui_dir.filename().string())) << yeonghui_dir;

  // 김영희 plays one answer and stops: the row is hers, and the bar names her.
  g.settle();
  g.act("start");
  g.settle();
  EXPECT_EQ(g.payload().leftLines.back(), "김영희 님");
  g.answer(true);
  g.wait_feedback();
  g.settle();
  g.act("stop");
  g.settle();
  g.act("end");
  ASSERT_EQ(g.game->current_state(), State::kMenu);
  EXPECT_TRUE(fs::exists(yeonghui_dir / "halvek_66_price_compare_sessions.csv"));
  EXPECT_TRUE(g.row_statuses().empty()) << "the unnamed player's log stays as it was";

  // A second player without a code: the files are named by the name.
  g.settle();
  g.act("press other_player");
  Payload list = g.payload();
  EXPECT_EQ(list.modalTitleText, "누가 하시나요?");
  EXPECT_EQ(list.modalChoices, (std::vector<PageChoice>{{"press player 0", "김영희", true},
                                                        {"press add_player", "새 사람 추가"},
                                                        {"press edit_player", "이름 고치기"},
                                                        {"press join_centre", "센터에 연결"},
                                                        {"press menu", "처음 화면으로"}}));
  EXPECT_EQ(list.modalFocus, 0) << "the ring starts on who plays now";
  g.settle();
  g.act("press add_player");
  g.settle();
  g.act("fields 이순자\n");
  g.act("press save_player");
  ASSERT_EQ(g.game->current_state(), State::kPlayers);
  EXPECT_EQ(g.payload().fileLabel, "P017") << "김영희 plays until another is chosen";
  g.settle();
  g.act("press player 1");
  ASSERT_EQ(g.game->current_state(), State::kMenu);
  EXPECT_EQ(g.payload().fileLabel, "이순자");
  const fs::path sunja_dir = g.payload().logFolder;
  g.settle();
  g.act("progress");
  EXPECT_EQ(g.payload().modalTitleText, "이순자 님의 지난 기록");
  ASSERT_TRUE(g.payload().progress.has_value());
  EXPECT_TRUE(g.payload().progress->games.empty()) << "김영희's game is not hers";
  EXPECT_EQ(g.payload().secondaryAction, "") << "nothing to move";

  // Back to 김영희, whose last game was 이순자's: moved through the page's dialogs.
  g.settle();
  g.act("menu");
  g.settle();
  g.act("press other_player");
  g.settle();
  g.act("press player 0");
  ASSERT_EQ(g.payload().menuPlayer, "김영희 님");
  g.settle();
  g.act("progress");
  EXPECT_EQ(g.payload().secondaryAction, "press move_game");
  EXPECT_EQ(g.payload().secondaryLabelText, "게임 옮기기");
  g.settle();
  g.act("press move_game");
  EXPECT_EQ(g.payload().modalTitleText, "누구의 게임이었나요?");
  g.settle();
  g.act("press player 0");
  ASSERT_EQ(g.game->current_state(), State::kMoveGame);
  Payload question = g.payload();
  EXPECT_NE(question.modalTitleText.find("이순자 님의 기록으로 옮길까요?"), std::string::npos)
      << question.modalTitleText;
  EXPECT_EQ(question.modalChoices,
            (std::vector<PageChoice>{{"press confirm_move", "옮기기"}, {"press cancel", "취소"}}));
  g.settle();
  g.act("press confirm_move");
  ASSERT_EQ(g.game->current_state(), State::kProgress);
  EXPECT_TRUE(g.payload().progress->games.empty());
  const std::string moved = read_file(sunja_dir / "halvek_66_price_compare_sessions.csv");
  EXPECT_NE(moved.find(",stopped,"), std::string::npos) << moved;
  EXPECT_TRUE(g.log_errors.empty());
}

}  // namespace
}  // namespace boralmi
