// The generic controller for games that show one question with several answer
// options: the state machine, input, scoring, feedback timing, the layout of the
// question screen and its drawing.
//
// Sections of choice_engine.cc: construction; frame loop; input; transitions;
// answers and feedback; levels and trials; layout; session log; drawing.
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
#include "core/page_action.h"
#include "core/question_layout.h"
#include "platform/media.h"
#include "platform/platform_utils.h"
#include "shared/answer_logger.h"
#include "shared/player_roster.h"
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
// the new screen. The page's own controls rest as long (the payload's restMs).
inline constexpr int INPUT_REST_FRAMES = FPS / 2;
inline constexpr int INPUT_REST_MS = INPUT_REST_FRAMES * 1000 / FPS;

// What a transition into a new game or the menu clears besides what it must.
// The page's start and menu buttons clear what an earlier visit left (the
// guide's scroll position, the result lines, a feedback message still
// running): the page opens its dialogs afresh, and nothing of an earlier game
// may show in them. The game's own keys and presses keep the guide where the
// player left it.
enum class Leftovers { kKeep, kClear };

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
  // Handles one input event; false when the program is to end.
  bool handle_event(const InputEvent& event);
  // Counts the feedback timer down and moves on when it ends.
  void update();
  // Draws and presents one frame.
  void draw();

  // --- what the page and the entry points ask for ------------------------------

  // Applies one of the page's actions when the state on show takes it; false
  // when it did nothing. This is the one place that says which state takes
  // which of the page's commands:
  //   start, guide, progress  MENU
  //   next                    LEVEL_COMPLETE
  //   menu                    GAME_COMPLETE, LICENSE, PROGRESS; LEVEL_COMPLETE asks the stop question
  //   stop                    PLAYING, FEEDBACK (asks the stop question)
  //   resume, end             while the stop question shows
  //   answer <option>         PLAYING (answers it), FEEDBACK (goes on), after the rest
  //   key <key>               as the key on the game's own screen, after the rest
  //   reading on|off          MENU, where a voice is there
  //   again                   PLAYING, FEEDBACK, while reading aloud
  //   press <button> [<index>] any screen that shows that button
  //   fields <name> <code>    a player's form
  // While the stop question shows, only its answers and keys are taken.
  // The page's start, menu and end clear what an earlier visit left (Leftovers).
  bool apply(const PageAction& action);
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
  // Whether this device has a Korean voice, so that the menu offers the switch.
  bool reading_offered() const { return media.speech().available(); }
  // Whether the game reads aloud: the switch is on and a voice is there.
  bool reading_on() const { return reading && reading_offered(); }
  // Whether the switch is on but the speech service stopped answering: the
  // game reads nothing more in this run, and says so where the switch and
  // "다시 듣기" stood. The switch stays on for the next run.
  bool reading_stopped() const { return reading && media.speech().state() == VoiceState::kFailed; }
  // Who plays: a player of the device's list, or nothing for the unnamed
  // player, whose logs are the log folder's own.
  const Player* current_player() const { return roster.find(player_id); }
  const std::vector<Player>& players() const { return roster.players(); }
  // The folder of the current player's logs.
  std::filesystem::path player_log_dir() const { return roster.log_dir_of(player_id); }
  // What names the current player's downloaded files: the study code where
  // there is one, else the name; "" for the unnamed player.
  std::string player_file_label() const;

 private:
  friend class ChoiceGamePeer;  // tests/support/choice_game_peer.h: the tests' door

  // Transitions (the input handlers, the page's actions and the entry points).
  // A new game from level 1: both totals 0, a new session, PLAYING.
  void _start_new_game(Leftovers leftovers = Leftovers::kKeep);
  // The next level after a level result; the session goes on.
  void _go_next_level();
  // Back to the start menu; a running session ends as "stopped".
  void _go_menu(Leftovers leftovers = Leftovers::kKeep);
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
  // Scrolls the guide by `rows` (down when positive), within its range.
  void _scroll_license(long long rows);
  // The buttons of the screen on show (the stop question's while it shows),
  // as the renderer lays them out; none on the question screen.
  std::vector<PlacedButton> buttons_on_show();
  // An arrow moves the ring among buttons_on_show(), Space or Return presses
  // the ringed one; false for any other key.
  bool _key_on_buttons(Key key);
  // What a press of `button` does.
  void press_button(const PlacedButton& button);
  // Tells the renderer how the menu shows the switch of reading aloud (its
  // place is kept wherever a speech service may give a voice).
  void show_reading_switch();
  // Asks "게임을 그만할까요?" over the game; the game holds still meanwhile.
  void ask_stop();
  // The stop question's "계속하기": the game goes on where it was.
  void keep_playing();

  // Players. A press of the button `button` (at `index` in a list) of the
  // screen on show, as a press on the game's screen; false where the screen
  // shows no such button.
  bool press_shown_button(ScreenButton button, int index);
  // The current player's logs from now on; remembered on this device. Only
  // while no session runs.
  void choose_player(std::string_view id);
  // The log options of player `id` ("" the unnamed one): their folder, and a
  // folder of their own under the fallback.
  LogOptions player_log_options(std::string_view id) const;
  // Whom the players screen lists, in order: the players by their ids, then ""
  // (the unnamed player) where the log folder holds that player's games; read
  // once as the screen opens (players_shown).
  std::vector<std::string> players_listed() const;
  // The labels of players_shown.
  std::vector<std::string> player_labels() const;
  // The list of players to choose from; with `moving`, of those the last game
  // on show in the past games may go to.
  void open_players(bool moving = false);
  // The buttons at the list's foot.
  std::vector<ScreenButton> players_foot() const;
  // The form of a new player, or with `id` of that player, to change them.
  void open_player_form(const std::string& id = "");
  // The form's "추가하기": the player added to the list, which shows again
  // for whoever plays to be chosen (nobody is chosen by being added); its
  // "저장하기": the player changed, back to the menu. Or the form stays with
  // the reason it was refused.
  void save_player_form();
  // The form's "목록에서 빼기": the player off the list, their logs kept; the
  // unnamed player plays from now on.
  void remove_player_in_form();
  // Whether the past games offer "게임 옮기기": they show a game, and the
  // device has another player to give it to.
  bool move_offered() const;
  // The question asked before the last game moves to `move_to`.
  std::vector<std::string> move_question() const;
  // Moves the current player's last game to `move_to`, whole; the past games again.
  void move_game();
  // Text typed into the form's field, or the input method's composition.
  void edit_player_form(const InputEvent& event);
  // The form's field typed into; the input method's window goes beside it.
  void type_into(int field);

  // Reading aloud. The switch, remembered on this device; false when it is
  // not offered.
  bool set_reading(bool on);
  // Stops the voice and, while reading aloud, reads `sentences` instead.
  void read_aloud(const std::vector<std::string>& sentences);
  // The question on show and its options, read again; false outside play.
  bool read_question();

  // Levels and trials.
  void start_level(int level_index);
  void _prepare_trial();
  // Lays the trial out on the screen: board, question area, options and the
  // sizes of their texts.
  void _layout(const Trial& trial);

  // Input and answers.
  void _pointer_pressed(Point position, AnswerInput input);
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
  // The guide's scroll position, the result lines and the feedback message.
  void clear_leftovers();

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
  PlayerRoster roster;           // the device's players, in the log folder
  std::string player_id;         // the current player's; "" the unnamed one
  // The current player's two logs, made anew when another player is chosen.
  struct PlayerLogs {
    PlayerLogs(const std::string& game_key, const LogOptions& options)
        : session(game_key, options), answers(game_key, options, trial_kind_levels()) {}
    SessionLogger session;
    AnswerLogger answers;
  };
  std::unique_ptr<PlayerLogs> logs;
  PlayerForm player_form;                  // while a player's form shows
  std::vector<std::string> players_shown;  // the ids the list shows, in order ("" the unnamed player)
  std::string players_notice;              // under the list's title; "" for none
  bool moving_game = false;                // the list chooses whom the last game goes to
  std::string move_to;                     // the player chosen for it
  std::string move_message;                // why the last move failed; "" before any

  // --- the game in play: from a start in the menu to its end ---
  LevelManager level_manager;
  GameState state = GameState::kMenu;
  int total_score = 0;   // correct answers in this game
  int total_trials = 0;  // answers given in this game
  bool session_active = false;
  std::vector<std::string> summary_lines;  // of the level result
  // The stop question shows over PLAYING, FEEDBACK or LEVEL_COMPLETE, whose
  // state stays; its feedback timer waits until the question is answered.
  bool stop_asked = false;
  bool reading = false;  // the switch of reading aloud, as remembered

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
  ProgressView progress_view;     // read from the logs when the progress screen opened
  std::string last_game_shown;    // the started_at of its last game, the one "게임 옮기기" moves
  // The current trial's layout, set when the trial is prepared.
  Rect board_rect;
  Rect prompt_rect;
  std::vector<Rect> option_rects;
  int question_font_size = 0;
  int option_font_size = 0;
};

}  // namespace boralmi
