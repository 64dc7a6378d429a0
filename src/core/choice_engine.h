// The generic controller for games that show one question with several answer
// options: the state machine, the commands it takes, scoring, feedback timing,
// the layout of the question screen and its drawing. The players' screens,
// reading aloud and the past games are parts of their own that it owns
// (Players, ReadingAloud, PastGames) and calls.
//
// Sections of choice_engine.cc: construction; frame loop; commands; keys and
// presses; transitions; players' screens; answers and feedback; levels and
// trials; layout; session log; drawing.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/constants.h"
#include "content/language.h"
#include "content/levels.h"
#include "core/command.h"
#include "core/past_games.h"
#include "core/players.h"
#include "core/question_layout.h"
#include "core/reading_aloud.h"
#include "platform/media.h"
#include "platform/platform_utils.h"
#include "shared/answer_logger.h"
#include "shared/random_source.h"
#include "shared/shared_session_logger.h"
#include "ui/ui.h"

namespace boralmi {

// The class-level settings of a game: the window caption, the key of the
// session log and the number of option columns. The controller reads the
// first two as it is built and the columns at every layout.
struct GameSettings {
  std::string caption;
  std::string session_name;
  int option_columns;
  // The settings CAPTION, SESSION_NAME and OPTION_COLUMNS of the class `G`.
  template <typename G>
  static GameSettings of() {
    return {std::string(G::CAPTION), std::string(G::SESSION_NAME), G::OPTION_COLUMNS};
  }
};

// What differs between the desktop and the browser build; the entry point
// passes one of the two below.
struct HostSettings {
  int feedback_frames;    // how long the message after a right answer shows
  bool resizable_window;  // the desktop window scales; the page sizes the canvas itself
};
inline constexpr HostSettings kDesktopHost{FEEDBACK_DURATION, true};
// The page's message after a right answer lasts at most one second.
inline constexpr HostSettings kBrowserHost{std::min(FEEDBACK_DURATION, FPS), false};

// Replaceable parts, for tests: the random source of the trials and where the
// logs go (both logs share the folder, the fallback and the clocks). Left
// empty, the game uses its defaults.
struct GameServices {
  std::unique_ptr<RandomSource> random;
  std::optional<SessionLogger::Options> log;
};

// After every change of screen, presses and keys rest for this many frames
// (half a second): the second press of a double click or tap must not act on
// the new screen. Every command that is a press or a key waits it out, the
// page's buttons as the game's own (Command::rests); the page's own controls
// rest as long (the payload's restMs).
inline constexpr int INPUT_REST_FRAMES = FPS / 2;
inline constexpr int INPUT_REST_MS = INPUT_REST_FRAMES * 1000 / FPS;

class ChoiceGame {
 public:
  // The settings a subclass gives its own of (GameSettings::of), these by default.
  static constexpr std::string_view CAPTION = "인지 훈련";
  static constexpr std::string_view SESSION_NAME = "choice_game";
  static constexpr int OPTION_COLUMNS = 2;

  // Opens the window (media.init() prepares the process first) and loads the
  // fonts; no level and no session starts before the player starts a game.
  ChoiceGame(Media& media, const ScreenConfig& config, const HostSettings& host,
             const GameSettings& settings = GameSettings::of<ChoiceGame>(), GameServices services = {});
  virtual ~ChoiceGame() = default;
  ChoiceGame(const ChoiceGame&) = delete;
  ChoiceGame& operator=(const ChoiceGame&) = delete;

  // --- frame loop -------------------------------------------------------------

  // Desktop frame loop: events, update, draw, frame clock, until the window closes.
  void run();
  // Handles all pending input in order; false when the program is to end.
  bool handle_events();
  // Handles one input event: closing the window ends the program (false);
  // any other event the game uses becomes a command for apply().
  bool handle_event(const InputEvent& event);
  // Counts the feedback timer down and moves on when it ends.
  void update();
  // Draws and presents one frame.
  void draw();

  // --- commands -----------------------------------------------------------------

  // Carries out one command when the screen on show takes it; false when it
  // did nothing. Keys, presses and the page's actions all come this way, and
  // every press or key does nothing in the half second after a change of
  // screen (Command::rests). Which screen takes what:
  //   key             the screen's own keys (_key_pressed)
  //   point           a button of the screen there, else what a press there does (_pointer_pressed)
  //   wheel           LICENSE, scrolled within its range
  //   text            a player's form
  //   button          any screen that shows that button (buttons_on_show); the
  //                   final result, the guide and the past games also take the
  //                   menu button, which the page's dialogs show
  //   answer <option> PLAYING (answers it), FEEDBACK (goes on)
  //   stop            PLAYING, FEEDBACK (asks the stop question)
  //   again           PLAYING, FEEDBACK, while reading aloud
  //   reading on|off  MENU, where a voice is there
  //   fields          a player's form
  //   records         MENU, for a player of the adaptive order (where the game starts, read again)
  // While the stop question shows, only its keys and buttons are taken.
  bool apply(const Command& command);

  // --- what the page and the entry points ask for ------------------------------

  // The page went away: a running session finishes as "stopped"; the screen stays.
  void stop_session();
  // Back to the start menu from any screen, nothing of the earlier game kept
  // (the page came back after its game was stopped).
  void return_to_menu();
  // The program's end: a running session finishes as "stopped", and both logs
  // make their last attempt at the rows they keep. Returns the number of rows
  // lost from either (the logs name them on standard error).
  size_t shut_down_session();

  // The browser's page turned between upright and on its side: the game goes
  // on, on a logical screen of `next`'s size, with a trial on show laid out
  // anew for it (its answer and the focus kept); presses and keys rest for half
  // a second, as after a change of screen. Nothing when the size is the same.
  void resize_screen(const ScreenConfig& next);

  // From now on the renderer's texts go to `hooks` (the browser build's page).
  void set_renderer_hooks(std::unique_ptr<RendererHooks> hooks);

  // --- read-only views -----------------------------------------------------------

  GameState current_state() const { return state; }
  // Whether the question "게임을 그만할까요?" shows over the screen.
  bool stop_question_shown() const { return stop_asked; }
  bool session_running() const { return session_active; }
  // Whether a frame-counted timer runs (the feedback message after a right
  // answer, the half second after a change of screen): until it ends, frames
  // change with time alone, so the frame loop must keep its pace.
  bool timer_running() const { return feedback_timer > 0 || input_guard_frames > 0; }
  const LanguageManager& texts() const { return language_manager; }
  const ScreenConfig& screen_config() const { return config; }
  // The option under the focus ring, -1 while the screen shows no options.
  int focused_option() const;
  // What the start menu shows: who plays, and the switch of reading aloud
  // (none in the browser, whose page has a switch of its own).
  MenuView menu_view() const;
  // Who plays, and the device's other players.
  const Players& players() const { return players_; }
  // Reading aloud: whether it is offered, and on.
  const ReadingAloud& reading() const { return reading_; }

 private:
  friend class ChoiceGamePeer;  // tests/support/choice_game_peer.h: the tests' door

  // Transitions (the commands and the entry points).
  // A new game (_reset_start_fields, then its first level); a new session,
  // PLAYING. The player's order of levels holds for the whole game: the fixed
  // order starts at level 1, the adaptive one where the menu said, or at
  // level 1 with `from_first`.
  void _start_new_game(bool from_first = false);
  // Where the next game of the adaptive order starts, read again from the
  // current player's answers (only for a player of that order).
  void _read_adaptive_start();
  // The order of levels of the player who plays now.
  LevelOrder player_levels() const;
  // The key of the text under the stop question: where the next game starts.
  std::string_view stop_restart_key() const;
  // What a new game starts from: both totals 0, and nothing of an earlier game
  // or visit left (the guide's scroll position, the result lines, a feedback
  // message still running), on every way a game starts.
  void _reset_start_fields();
  // The next level after a level result (the page's "next": `_advance_level`);
  // the session goes on.
  void _go_next_level();
  // Back to the start menu; a running session ends as "stopped", the result
  // lines go. The guide stays where the player left it.
  void _go_menu();
  // Finishes the running session with `status`; nothing when none runs.
  void _finish_session(SessionStatus status);
  // The progress screen, its figures read from both logs now (not per frame).
  void open_progress();
  // A press on option `index` from the page (its button, pressed by a key or a
  // screen reader): as a press on that option of the game's screen, it answers
  // in PLAYING and goes on from the feedback. False when it did nothing.
  bool press_option(int index, AnswerInput input);
  // A key on the game's screen, by the state on show; false when it did nothing.
  bool _key_pressed(Key key);
  // A press on the screen at `position`, by the state on show; false when it did nothing.
  bool _pointer_pressed(Point position, AnswerInput input);
  // Scrolls the guide by `rows` (down when positive), within its range.
  void _scroll_license(long long rows);
  // The buttons of the screen on show (the stop question's while it shows),
  // as the renderer lays them out; none on the question screen.
  std::vector<PlacedButton> buttons_on_show();
  // An arrow moves the ring among buttons_on_show(), Space or Return presses
  // the ringed one; false for any other key.
  bool _key_on_buttons(Key key);
  // A press of the button `button` (at `index` in a list) of the screen on
  // show; false where the screen shows no such button.
  bool press_shown_button(ScreenButton button, int index);
  // What a press of `button` does.
  void press_button(const PlacedButton& button);
  // Asks "게임을 그만할까요?" over the game; the game holds still meanwhile.
  void ask_stop();
  // The stop question's "계속하기": the game goes on where it was.
  void keep_playing();

  // Players' screens.
  // The current player's logs from now on; remembered on this device. Only
  // while no session runs.
  void choose_player(std::string_view id);
  // The list of players to choose from, `notice` under its title; with
  // `moving`, of those the last game on show in the past games may go to.
  // The ring starts on who plays now.
  void open_players(bool moving = false, std::string notice = {});
  // The form of a new player, or with `id` of that player, to change them.
  void open_player_form(const std::string& id = "");
  // The form's "추가하기": the player added to the list, which shows again
  // with the ring on them for whoever plays to be chosen (nobody is chosen by
  // being added); its "저장하기": the player changed, back to the menu. Or
  // the form stays with the reason it was refused.
  void save_player_form();
  // The form's "목록에서 빼기": the player off the list, their logs kept; the
  // unnamed player plays from now on where it was them.
  void remove_player_in_form();
  // Moves the current player's last game on show to the player chosen, whole;
  // the past games again. The question stays, saying so, where it failed.
  void move_game();
  // The form's field typed into; the input method's window goes beside it.
  void type_into(int field);

  // The question on show and its options, read again; false outside play.
  bool read_question();

  // Levels and trials.
  void start_level(int level_index);
  void _prepare_trial();
  // Lays the trial out on the screen: board, question area, options and the
  // sizes of their texts.
  void _layout(const Trial& trial);

  // Answers.
  void _handle_choice(int option_index, AnswerInput input);
  // Appends the answer's row to the answers log.
  void _record_answer(int option_index, bool correct, AnswerInput input);
  // The message after an answer: a right one goes on by itself after the
  // host's feedback frames; a wrong one names the right answer and stays
  // until the player presses.
  void _set_feedback(bool correct);
  // Ends the feedback: the next trial, the level result or the final result.
  void _advance_after_feedback();
  // Every change of screen goes through here: the state changes, and presses
  // and keys rest for half a second.
  void _show(GameState next);

  // Session log.
  void _ensure_session_started();

  // Drawing of the question screen.
  void _draw_gameplay();
  // The mark option `index` carries: only during the feedback, on the right
  // option and on a wrong choice.
  OptionMark mark_of(int index) const;
  void _draw_center_text(const Rect& rect, std::string_view text, const Font& font, int font_size,
                         int weight = 800);
  const Font& _sized_font(int pixel_size);
  // The question in `rect` at the size the trial's layout fitted.
  void _draw_fitted_text(const Rect& rect, std::string_view text);
  // "5문제 가운데 3문제를 맞혔습니다.", the one line of a result screen.
  std::string score_line(int score, int count) const;

  // --- settings and configuration: fixed for the game's life, but for the
  // screen's size, which the browser's page may turn ---
  const GameSettings settings;
  ScreenConfig config;
  const HostSettings host;
  Media& media;
  Screen& screen;  // owned by media
  FontChain font_chain;
  // Every face the game and its renderer draw with, by pixel size, each opened
  // once; never emptied. Made before the renderer, which takes its faces here.
  std::map<int, std::unique_ptr<Font>> _font_cache;
  LanguageManager language_manager;
  UIRenderer ui_renderer;
  const LogOptions log_options;  // of both logs of the unnamed player

  // --- the parts the controller owns besides play ---
  Players players_;       // who plays, the players' screens, moving a game
  ReadingAloud reading_;  // the switch of reading aloud and the voice
  PastGames past_games_;  // the past games on show, read as the screen opened
  // The current player's two logs, made anew when another player is chosen.
  struct PlayerLogs {
    PlayerLogs(const std::string& game_key, const LogOptions& options)
        : session_logger(game_key, options), answers(game_key, options, trial_kind_levels()) {}
    SessionLogger session_logger;
    AnswerLogger answers;
  };
  std::unique_ptr<PlayerLogs> logs;

  // --- the game in play: from a start in the menu to its end ---
  LevelManager level_manager;
  GameState state = GameState::kMenu;
  int total_score = 0;   // correct answers in this game
  int total_trials = 0;  // answers given in this game
  bool session_active = false;
  std::vector<std::string> summary_lines;  // of the level result
  // The order of levels of the game in play; the round (from 0) of the level
  // on show, of TOTAL_LEVELS; and in the adaptive order the level (0-based)
  // the next round plays, set at each level's result.
  LevelOrder level_order = LevelOrder::kFixed;
  int round_index = 0;
  int next_level_index = 0;
  // The level (0-based) a game of the adaptive order starts at, as the menu says.
  int adaptive_start_index = 0;
  // The stop question shows over PLAYING, FEEDBACK or LEVEL_COMPLETE, whose
  // state stays; its feedback timer waits until the question is answered.
  bool stop_asked = false;

  // --- the screen's interaction state ---
  int input_guard_frames = 0;  // presses and keys do nothing while above 0
  // Frames left of the feedback after a right answer; 0 during the feedback
  // after a wrong one, which stays until the player presses.
  int feedback_timer = 0;
  std::string feedback_text;
  Color feedback_color = colors::SUCCESS;
  int answered_index = -1;        // the option taken in this trial; -1 before the answer
  int keyboard_focus_index = 0;   // into option_rects
  int button_focus_index = 0;     // into buttons_on_show(); 0 on every new screen
  bool question_drawn = false;    // the trial on show has been drawn: its answer time runs
  int license_scroll_offset = 0;  // guide lines scrolled, 0 to the renderer's max_license_scroll()
  // The current trial's layout, set when the trial is prepared.
  Rect board_rect;
  Rect prompt_rect;
  std::vector<Rect> option_rects;
  int question_font_size = 0;
  int option_font_size = 0;
};

}  // namespace boralmi
