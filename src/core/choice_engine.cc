#include "core/choice_engine.h"

#include <algorithm>

#include "content/speech_form.h"
#include "platform/file_access.h"
#include "platform/platform_utils.h"
#include "shared/keyboard_nav.h"
#include "shared/senior_helpers.h"

namespace boralmi {
namespace {

// Starts the media layer (which prepares the process first) and opens the window.
Screen& open_screen(Media& media, const ScreenConfig& config, const HostSettings& host,
                    const GameSettings& settings) {
  media.init();
  return media.open_window(config.width, config.height, settings.caption, host.resizable_window);
}

SessionLogger::Options default_log_options(Media& media) {
  SessionLogger::Options options;
  options.log_dir = media.log_dir(SESSION_LOG_DIR_NAME);
  options.fallback_dir = [&media]() -> std::optional<std::filesystem::path> {
    if (auto dir = media.user_data_dir()) return std::filesystem::path(*dir);
    return std::nullopt;
  };
  return options;
}

// The log folder and the fallback folder with every symbolic link in their
// paths resolved once, here: below them no link is followed (file_access.h).
LogOptions resolved_log_options(LogOptions options) {
  options.log_dir = resolve_folder(options.log_dir);
  if (options.fallback_dir) {
    options.fallback_dir = [fallback =
                                std::move(options.fallback_dir)]() -> std::optional<std::filesystem::path> {
      if (auto dir = fallback()) return resolve_folder(*dir);
      return std::nullopt;
    };
  }
  return options;
}

// A question's lines, as the answers log writes them.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  for (size_t start = 0;;) {
    const size_t end = text.find('\n', start);
    lines.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return lines;
    start = end + 1;
  }
}

bool is_arrow(Key key) {
  return key == Key::kLeft || key == Key::kRight || key == Key::kUp || key == Key::kDown;
}
bool is_confirm(Key key) { return key == Key::kSpace || key == Key::kReturn; }

}  // namespace

// --- construction -----------------------------------------------------------

ChoiceGame::ChoiceGame(Media& media_, const ScreenConfig& config_, const HostSettings& host_,
                       const GameSettings& settings_, GameServices services)
    : settings(settings_),
      config(config_),
      host(host_),
      media(media_),
      screen(open_screen(media_, config_, host_, settings_)),
      font_chain{media_.fonts(), media_.resource_base_dir(), get_font_name(media_.platform_identifier())},
      language_manager(),
      ui_renderer(screen, language_manager, config,
                  [this](int size) -> const Font& { return _sized_font(size); }),
      log_options(resolved_log_options(
          with_defaults(services.log ? std::move(*services.log) : default_log_options(media_)))),
      players_(media_, language_manager, log_options, settings.session_name),
      reading_(media_),
      past_games_(language_manager, settings.session_name, log_options),
      logs(std::make_unique<PlayerLogs>(settings.session_name, players_.log_options())),
      level_manager(services.random ? std::move(services.random) : std::make_unique<Mt19937Random>()) {
  _read_adaptive_start();
}

void ChoiceGame::set_renderer_hooks(std::unique_ptr<RendererHooks> hooks) {
  ui_renderer.set_hooks(std::move(hooks));
}

void ChoiceGame::resize_screen(const ScreenConfig& next) {
  if (next.width == config.width && next.height == config.height) return;
  config = next;
  media.resize_window(config.width, config.height);
  ui_renderer.set_screen(config);
  if (const Trial* trial = level_manager.get_current_trial()) _layout(*trial);
  // Everything moved: a press meant for the old places must not answer.
  input_guard_frames = INPUT_REST_FRAMES;
}

// --- frame loop -------------------------------------------------------------

void ChoiceGame::run() {
  bool running = true;
  while (running) {
    running = handle_events();
    update();
    draw();
    media.wait_frame(FPS);
  }
}

bool ChoiceGame::handle_events() {
  InputEvent event;
  while (media.poll_event(event)) {
    if (!handle_event(event)) return false;  // the rest of the batch is dropped
  }
  return true;
}

void ChoiceGame::update() {
  if (input_guard_frames > 0) input_guard_frames -= 1;
  if (stop_asked) return;  // the game holds still while the question shows
  if (feedback_timer > 0) {
    feedback_timer -= 1;
    if (feedback_timer == 0 && state == GameState::kFeedback) _advance_after_feedback();
  }
}

// --- commands -----------------------------------------------------------------

bool ChoiceGame::handle_event(const InputEvent& event) {
  using Kind = Command::Kind;
  switch (event.type) {
    case InputEvent::Type::kQuit:  // closing the window always works
      _finish_session(SessionStatus::kStopped);
      return false;
    case InputEvent::Type::kKeyDown:
      if (!event.repeat) apply({.kind = Kind::kKey, .key = event.key});  // a held key acts once
      break;
    case InputEvent::Type::kMouseButtonDown:
    case InputEvent::Type::kFingerDown: {
      const bool touch = event.type == InputEvent::Type::kFingerDown;
      if (!touch && event.button != 1) break;  // the left button only
      if (auto pos = get_touch_pos(event, screen, media)) {
        apply({.kind = Kind::kPoint, .at = *pos, .input = touch ? AnswerInput::kTouch : AnswerInput::kMouse});
      }
      break;
    }
    case InputEvent::Type::kMouseWheel:
      apply({.kind = Kind::kWheel, .rows = -static_cast<long long>(event.wheel_y)});
      break;
    case InputEvent::Type::kTextInput:
    case InputEvent::Type::kTextEditing:
      apply({.kind = Kind::kText,
             .composing = event.type == InputEvent::Type::kTextEditing,
             .text = event.text});
      break;
    case InputEvent::Type::kOther:
      break;
  }
  return true;
}

bool ChoiceGame::apply(const Command& command) {
  using Kind = Command::Kind;
  if (command.rests() && input_guard_frames > 0) return false;
  const bool playing = !stop_asked && (state == GameState::kPlaying || state == GameState::kFeedback);
  switch (command.kind) {
    case Kind::kKey:
      return _key_pressed(command.key);
    case Kind::kPoint:
      return _pointer_pressed(command.at, command.input);
    case Kind::kWheel:
      if (state != GameState::kLicense) return false;
      _scroll_license(command.rows);
      return true;
    case Kind::kText:
      if (state != GameState::kNewPlayer) return false;
      players_.type(command.text, command.composing);
      return true;
    case Kind::kButton:
      return press_shown_button(command.button, command.index);
    case Kind::kAnswer:
      return !stop_asked && press_option(command.index, command.input);
    case Kind::kStop:
      if (!playing) return false;
      ask_stop();
      return true;
    case Kind::kReadAgain:
      return playing && read_question();
    case Kind::kReading:
      return state == GameState::kMenu && reading_.set(command.on);
    case Kind::kFields:
      if (state != GameState::kNewPlayer) return false;
      players_.fill(command.text, command.code);
      return true;
    case Kind::kRecords:
      // The browser's store reads a player's records after they are chosen:
      // the menu's sentence of where the next game starts follows them.
      if (state != GameState::kMenu || player_levels() != LevelOrder::kAdaptive) return false;
      _read_adaptive_start();
      return true;
  }
  return false;
}

MenuView ChoiceGame::menu_view() const {
  const Player* player = players_.current();
  const bool adaptive = player_levels() == LevelOrder::kAdaptive;
  return {.players = true,
          .player_line = player != nullptr ? language_manager.format_text("player_line", player->name) : "",
          .reading = media.is_browser() ? ReadingSwitch::kNone : reading_.menu_switch(),
          .start_line =
              adaptive ? language_manager.format_text("start_from", std::to_string(adaptive_start_index + 1))
                       : "",
          .from_first = adaptive && adaptive_start_index > 0};
}

std::string_view ChoiceGame::stop_restart_key() const {
  return level_order == LevelOrder::kAdaptive ? "stop_restart_adaptive" : "stop_restart";
}

LevelOrder ChoiceGame::player_levels() const {
  const Player* player = players_.current();
  return player != nullptr ? player->levels : LevelOrder::kFixed;
}

void ChoiceGame::_read_adaptive_start() {
  adaptive_start_index =
      player_levels() == LevelOrder::kAdaptive ? past_games_.adaptive_start(players_.game_folders()) : 0;
}

void ChoiceGame::stop_session() { _finish_session(SessionStatus::kStopped); }

void ChoiceGame::return_to_menu() {
  _reset_start_fields();
  _go_menu();
}

// --- keys and presses -----------------------------------------------------------

void ChoiceGame::_scroll_license(long long rows) {
  // From the top to the guide's last line at the foot of the screen, no further.
  const long long offset = static_cast<long long>(license_scroll_offset) + rows;
  license_scroll_offset =
      static_cast<int>(std::clamp<long long>(offset, 0, ui_renderer.max_license_scroll()));
}

bool ChoiceGame::_key_pressed(Key key) {
  if (stop_asked) {
    if (key != Key::kEscape) return _key_on_buttons(key);
    keep_playing();  // Escape again: the game goes on
    return true;
  }
  switch (state) {
    case GameState::kMenu:
      if (key == Key::kI) {
        _show(GameState::kLicense);
      } else if (key == Key::kR) {
        open_progress();
      } else if (key == Key::kS) {
        return reading_.set(!reading_.switched_on());
      } else {
        return _key_on_buttons(key);
      }
      return true;
    case GameState::kPlaying:
      if (key == Key::kEscape) {
        ask_stop();
      } else if (is_arrow(key)) {
        keyboard_focus_index = move_rect_focus(option_rects, keyboard_focus_index, key);
      } else if (is_confirm(key)) {
        _handle_choice(keyboard_focus_index, AnswerInput::kKeyboard);
      } else if (key == Key::kH) {
        return read_question();
      } else {
        return false;
      }
      return true;
    case GameState::kFeedback:
      if (key == Key::kEscape) {
        ask_stop();
      } else if (is_confirm(key)) {
        _advance_after_feedback();
      } else if (key == Key::kH) {
        return read_question();
      } else {
        return false;
      }
      return true;
    case GameState::kLevelComplete:
      if (key != Key::kEscape) return _key_on_buttons(key);
      ask_stop();
      return true;
    case GameState::kGameComplete:
      if (key != Key::kEscape && !is_confirm(key)) return false;
      _go_menu();
      return true;
    case GameState::kLicense:
      // Closed as the past games are; the arrows scroll a guide taller than the screen.
      if (key == Key::kUp || key == Key::kDown) {
        _scroll_license(key == Key::kUp ? -1 : 1);
      } else if (key == Key::kEscape || is_confirm(key)) {
        _go_menu();
      } else {
        return false;
      }
      return true;
    case GameState::kProgress:
      if (key == Key::kM && players_.move_offered(past_games_.view())) {
        open_players(true);
        return true;
      }
      if (key != Key::kEscape && !is_confirm(key)) return false;
      _go_menu();
      return true;
    case GameState::kPlayers:
      if (key != Key::kEscape) return _key_on_buttons(key);
      if (players_.moving()) {
        open_progress();
      } else {
        _go_menu();
      }
      return true;
    case GameState::kMoveGame:
      if (key != Key::kEscape) return _key_on_buttons(key);
      open_progress();
      return true;
    case GameState::kNewPlayer: {
      // Letters are the field's (they come as text); these keys move and decide.
      if (key == Key::kEscape) {
        open_players();
      } else if (key == Key::kReturn || key == Key::kKeypadEnter) {
        save_player_form();
      } else if (key == Key::kTab || key == Key::kUp || key == Key::kDown) {
        type_into(1 - players_.form().field);
      } else if (key == Key::kBackspace) {
        return players_.erase();
      } else {
        return false;
      }
      return true;
    }
  }
  return false;
}

std::vector<PlacedButton> ChoiceGame::buttons_on_show() {
  if (stop_asked) return ui_renderer.stop_question_buttons(stop_restart_key());
  switch (state) {
    case GameState::kMenu:
      return ui_renderer.menu_buttons(menu_view());
    case GameState::kLevelComplete:
      return ui_renderer.level_result_buttons(summary_lines.size());
    case GameState::kPlayers:
      return ui_renderer.player_buttons(players_.list_view());
    case GameState::kNewPlayer:
      return ui_renderer.player_form_buttons(players_.form());
    case GameState::kMoveGame:
      return ui_renderer.move_question_buttons(players_.move_question(past_games_.view()));
    case GameState::kProgress:
      if (players_.move_offered(past_games_.view())) {
        return {{ScreenButton::kMoveGame, ui_renderer.move_game_button()}};
      }
      return {};
    default:
      return {};
  }
}

bool ChoiceGame::_key_on_buttons(Key key) {
  const std::vector<PlacedButton> buttons = buttons_on_show();
  if (buttons.empty()) return false;
  if (is_arrow(key)) {
    // Left and right stay in the ringed button's row: under the menu's wide
    // start button, its centre must not draw the ring up out of a row of two.
    const int current = std::clamp(button_focus_index, 0, static_cast<int>(buttons.size()) - 1);
    const bool across = key == Key::kLeft || key == Key::kRight;
    std::vector<Rect> rects;
    std::vector<int> indices;
    for (size_t i = 0; i < buttons.size(); ++i) {
      if (across && buttons[i].rect.y != buttons[static_cast<size_t>(current)].rect.y) continue;
      rects.push_back(buttons[i].rect);
      indices.push_back(static_cast<int>(i));
    }
    const int at = static_cast<int>(std::find(indices.begin(), indices.end(), current) - indices.begin());
    button_focus_index = indices[static_cast<size_t>(move_rect_focus(rects, at, key))];
    return true;
  }
  if (!is_confirm(key)) return false;
  press_button(
      buttons[static_cast<size_t>(std::clamp(button_focus_index, 0, static_cast<int>(buttons.size()) - 1))]);
  return true;
}

bool ChoiceGame::press_shown_button(ScreenButton button, int index) {
  for (const PlacedButton& placed : buttons_on_show()) {
    if (placed.button != button || placed.index != index) continue;
    press_button(placed);
    return true;
  }
  // The final result, the guide and the past games go back at a press
  // anywhere; the page shows that as its dialog's menu button.
  const bool back_at_any_press =
      state == GameState::kGameComplete || state == GameState::kLicense || state == GameState::kProgress;
  if (button != ScreenButton::kMenu || index != -1 || stop_asked || !back_at_any_press) return false;
  press_button({ScreenButton::kMenu, {}});
  return true;
}

void ChoiceGame::press_button(const PlacedButton& placed) {
  switch (placed.button) {
    case ScreenButton::kStart:
      _start_new_game();
      break;
    case ScreenButton::kStartFirst:
      _start_new_game(true);
      break;
    case ScreenButton::kLevelOrder:
      players_.switch_levels();
      break;
    case ScreenButton::kGuide:
      _show(GameState::kLicense);
      break;
    case ScreenButton::kProgress:
      open_progress();
      break;
    case ScreenButton::kNext:
      _go_next_level();
      break;
    case ScreenButton::kMenu:
      // Leaving after a level result ends the game as 그만하기 does: it asks first.
      if (state == GameState::kLevelComplete && !stop_asked) {
        ask_stop();
      } else {
        _go_menu();
      }
      break;
    case ScreenButton::kStopGame:
      _go_menu();
      break;
    case ScreenButton::kKeepPlaying:
      keep_playing();
      break;
    case ScreenButton::kReading:
      reading_.set(!reading_.switched_on());
      break;
    case ScreenButton::kOtherPlayer:
      open_players();
      break;
    case ScreenButton::kPlayer: {
      const std::optional<std::string> id = players_.listed(placed.index);
      if (!id) break;
      if (players_.moving()) {
        players_.choose_move_target(*id);
        _show(GameState::kMoveGame);
        break;
      }
      choose_player(*id);
      _go_menu();
      break;
    }
    case ScreenButton::kAddPlayer:
      open_player_form();
      break;
    case ScreenButton::kSavePlayer:
    case ScreenButton::kSaveChanges:
      save_player_form();
      break;
    case ScreenButton::kEditPlayer:
      open_player_form(players_.current_id());
      break;
    case ScreenButton::kRemovePlayer:
      remove_player_in_form();
      break;
    case ScreenButton::kMoveGame:
      open_players(true);
      break;
    case ScreenButton::kConfirmMove:
      move_game();
      break;
    case ScreenButton::kCancel:
      open_progress();
      break;
    case ScreenButton::kJoinCentre:
      break;  // the page opens its dialog
  }
}

void ChoiceGame::ask_stop() {
  stop_asked = true;
  button_focus_index = 0;  // "계속하기"
  input_guard_frames = INPUT_REST_FRAMES;
}

void ChoiceGame::keep_playing() {
  stop_asked = false;
  button_focus_index = 0;
  input_guard_frames = INPUT_REST_FRAMES;
}

bool ChoiceGame::_pointer_pressed(Point position, AnswerInput input) {
  // A press on a button presses it; the question's other presses do nothing.
  for (const PlacedButton& b : buttons_on_show()) {
    if (!b.rect.contains(position)) continue;
    press_button(b);
    return true;
  }
  if (stop_asked) return false;
  switch (state) {
    case GameState::kMenu:
      return false;
    case GameState::kPlaying:
      if (ui_renderer.stop_button().contains(position)) {
        ask_stop();
        return true;
      }
      // The page shows "다시 듣기" itself; on the canvas it is not drawn.
      if (reading_.on() && !media.is_browser() && ui_renderer.read_again_rect().contains(position)) {
        return read_question();
      }
      for (size_t i = 0; i < option_rects.size(); ++i) {
        if (option_rects[i].contains(position)) {
          keyboard_focus_index = static_cast<int>(i);  // the ring goes to the answer taken
          _handle_choice(static_cast<int>(i), input);
          return true;
        }
      }
      return false;
    case GameState::kFeedback:
      if (ui_renderer.stop_button().contains(position)) {
        ask_stop();
      } else {
        _advance_after_feedback();
      }
      return true;
    case GameState::kLevelComplete:
      _go_next_level();  // anywhere but on its buttons
      return true;
    case GameState::kGameComplete:
    case GameState::kLicense:
    case GameState::kProgress:
      _go_menu();
      return true;
    case GameState::kPlayers:
    case GameState::kMoveGame:
      return false;
    case GameState::kNewPlayer:
      for (int field = 0; field < 2; ++field) {
        if (!ui_renderer.player_field(field).contains(position)) continue;
        type_into(field);
        return true;
      }
      return false;
  }
  return false;
}

bool ChoiceGame::press_option(int index, AnswerInput input) {
  if (index < 0 || index >= static_cast<int>(option_rects.size())) return false;
  if (state == GameState::kPlaying) {
    keyboard_focus_index = index;  // the ring goes to the answer taken
    _handle_choice(index, input);
    return true;
  }
  if (state == GameState::kFeedback) {
    _advance_after_feedback();
    return true;
  }
  return false;
}

bool ChoiceGame::read_question() {
  const Trial* trial = level_manager.get_current_trial();
  if ((state != GameState::kPlaying && state != GameState::kFeedback) || trial == nullptr || !reading_.on()) {
    return false;
  }
  reading_.read(question_speech(*trial));
  return true;
}

// --- transitions ------------------------------------------------------------

void ChoiceGame::_start_new_game(bool from_first) {
  _reset_start_fields();
  level_order = player_levels();
  round_index = 0;
  const bool adaptive = level_order == LevelOrder::kAdaptive;
  start_level(adaptive && !from_first ? adaptive_start_index : 0);
}

void ChoiceGame::_reset_start_fields() {
  total_score = 0;
  total_trials = 0;
  license_scroll_offset = 0;
  summary_lines.clear();
  // A message still running from an abandoned game must not show over the new one.
  feedback_text.clear();
  feedback_timer = 0;
  answered_index = -1;
}

void ChoiceGame::_go_next_level() {
  round_index += 1;
  if (level_order == LevelOrder::kAdaptive) {
    start_level(next_level_index);
    return;
  }
  level_manager.next_level();
  start_level(level_manager.current_level());
}

void ChoiceGame::_go_menu() {
  _finish_session(SessionStatus::kStopped);
  summary_lines.clear();
  // The game just ended, or another player chosen or changed: the menu says where the next starts.
  _read_adaptive_start();
  _show(GameState::kMenu);
}

void ChoiceGame::_show(GameState next) {
  if (state == GameState::kNewPlayer && next != GameState::kNewPlayer) media.stop_text_input();
  state = next;
  stop_asked = false;
  button_focus_index = 0;
  input_guard_frames = INPUT_REST_FRAMES;
  // Nothing of the screen before goes on being read over the new one.
  reading_.silence();
}

void ChoiceGame::open_progress() {
  past_games_.read(players_.game_folders(), players_.current());
  _show(GameState::kProgress);
}

// --- players' screens ------------------------------------------------------------

void ChoiceGame::choose_player(std::string_view id) {
  if (session_active || id == players_.current_id()) return;
  // The last attempt at the rows the old logs keep, before the new ones take over.
  logs->session_logger.close();
  logs->answers.close();
  players_.choose(id);
  logs = std::make_unique<PlayerLogs>(settings.session_name, players_.log_options());
}

void ChoiceGame::open_players(bool moving, std::string notice) {
  players_.open_list(moving, std::move(notice));
  _show(GameState::kPlayers);
  // The ring starts on the player who plays now.
  if (const int current = players_.place_of(players_.current_id()); current >= 0) {
    button_focus_index = current;
  }
}

void ChoiceGame::open_player_form(const std::string& id) {
  players_.open_form(id);
  _show(GameState::kNewPlayer);
  type_into(0);
}

void ChoiceGame::type_into(int field) {
  players_.type_into(field);
  media.start_text_input(ui_renderer.player_field(field));
}

void ChoiceGame::save_player_form() {
  const bool changing = !players_.form().id.empty();
  const std::optional<Player> saved = players_.save_form();
  if (!saved) return;  // the form says why
  if (changing) {
    _go_menu();
    return;
  }
  // A new player is listed, not chosen: who plays is chosen on the list,
  // where the ring waits on the new name.
  open_players(false, language_manager.format_text("player_added", saved->name));
  if (const int at = players_.place_of(saved->id); at >= 0) button_focus_index = at;
}

void ChoiceGame::remove_player_in_form() {
  const std::optional<Player> removed = players_.remove_in_form();
  if (!removed) return;  // the form says why
  if (removed->id == players_.current_id()) choose_player("");
  open_players(false, language_manager.format_text("player_removed", removed->name));
}

void ChoiceGame::move_game() {
  if (players_.move_game(past_games_.last_game())) open_progress();
}

// --- answers and feedback ---------------------------------------------------

void ChoiceGame::_handle_choice(int option_index, AnswerInput input) {
  if (state != GameState::kPlaying) return;
  if (option_index < 0 || option_index >= static_cast<int>(option_rects.size())) return;
  answered_index = option_index;
  const bool correct = level_manager.check_answer(option_index);
  total_trials += 1;
  _record_answer(option_index, correct, input);
  if (correct) {
    total_score += 1;
    logs->session_logger.increment(SessionCounter::kCorrectActions);
  } else {
    logs->session_logger.increment(SessionCounter::kWrongActions);
  }
  _set_feedback(correct);
  logs->session_logger.set_metric(SessionCounter::kScore, total_score);
  _show(GameState::kFeedback);
  reading_.read(spoken_sentences(feedback_text));
}

void ChoiceGame::_record_answer(int option_index, bool correct, AnswerInput input) {
  const Trial* trial = level_manager.get_current_trial();
  if (trial == nullptr || option_index >= static_cast<int>(trial->options.size())) return;
  const LevelInfo info = level_manager.get_level_info();
  logs->answers.record({.session_started_at = logs->session_logger.started_at_text(),
                        .answer_number = total_trials,
                        .level = info.level,
                        .question = info.question,
                        .kind = std::string(kind_name(trial->kind)),
                        .prompt = lines_of(trial->prompt),
                        .options = trial->options,
                        .correct_option = trial->answer,
                        .chosen_option = trial->options[static_cast<size_t>(option_index)],
                        .correct = correct,
                        // An answer in the frame that showed the question, before it was drawn, took no time.
                        .response_ms = question_drawn ? logs->answers.response_ms() : 0,
                        .input = input});
}

void ChoiceGame::_set_feedback(bool correct) {
  if (correct) {
    feedback_text = language_manager.get_text("correct");
    feedback_color = colors::SUCCESS;
    feedback_timer = host.feedback_frames;
    return;
  }
  const Trial* trial = level_manager.get_current_trial();
  feedback_text = language_manager.get_text("wrong");
  if (trial != nullptr) feedback_text += " " + language_manager.format_text("right_answer", trial->answer);
  feedback_color = colors::ERROR;
  feedback_timer = 0;
}

void ChoiceGame::_advance_after_feedback() {
  feedback_timer = 0;  // a press may end the feedback before its time
  if (level_manager.next_trial()) {
    _prepare_trial();
    return;
  }
  const LevelInfo info = level_manager.get_level_info();
  summary_lines = {score_line(info.score, info.total_questions)};
  const bool adaptive = level_order == LevelOrder::kAdaptive;
  const bool last = adaptive ? round_index >= TOTAL_LEVELS - 1 : level_manager.is_last_level();
  if (adaptive && !last) {
    // What comes next, in words: the level up or down, or this one again.
    next_level_index = next_adaptive_level(level_manager.current_level(), info.score);
    const std::string next = std::to_string(next_level_index + 1);
    summary_lines.push_back(next_level_index == level_manager.current_level()
                                ? language_manager.format_text("round_again", next)
                                : language_manager.format_text("next_round", next));
  }
  if (last) {
    _show(GameState::kGameComplete);
    _finish_session(SessionStatus::kCompleted);
    std::vector<std::string> spoken = spoken_sentences(language_manager.get_text("all_complete"));
    for (std::string& sentence : spoken_sentences(score_line(total_score, total_trials)))
      spoken.push_back(std::move(sentence));
    reading_.read(spoken);
  } else {
    _show(GameState::kLevelComplete);
    std::vector<std::string> spoken =
        spoken_sentences(language_manager.format_text("complete", std::to_string(info.level)));
    for (const std::string& line : summary_lines) {
      for (std::string& sentence : spoken_sentences(line)) spoken.push_back(std::move(sentence));
    }
    reading_.read(spoken);
  }
}

std::string ChoiceGame::score_line(int score, int count) const {
  return score > 0
             ? language_manager.format_text("score_line", {std::to_string(count), std::to_string(score)})
             : language_manager.get_text("score_none");
}

// --- levels and trials ------------------------------------------------------

void ChoiceGame::start_level(int level_index) {
  _ensure_session_started();
  level_manager.start_level(level_index);
  _prepare_trial();
}

void ChoiceGame::_prepare_trial() {
  const Trial* trial = level_manager.get_current_trial();
  _layout(trial != nullptr ? *trial : Trial{});
  keyboard_focus_index = 0;
  answered_index = -1;
  question_drawn = false;
  _show(GameState::kPlaying);
  if (trial != nullptr) reading_.read(question_speech(*trial));
}

// --- layout -----------------------------------------------------------------

void ChoiceGame::_layout(const Trial& trial) {
  const QuestionLayout layout = lay_out_question(
      config.width, config.height, settings.option_columns, trial.prompt, trial.options,
      config.font_size_medium, [this](int size) -> const Font& { return _sized_font(size); });
  board_rect = layout.board;
  prompt_rect = layout.prompt;
  option_rects = layout.options;
  question_font_size = layout.prompt_size;
  option_font_size = layout.option_size;
}

// --- session log ------------------------------------------------------------

void ChoiceGame::_ensure_session_started() {
  if (session_active) return;
  logs->session_logger.start(language_manager.get_current_language());
  session_active = true;
}

void ChoiceGame::_finish_session(SessionStatus status) {
  if (!session_active) return;
  logs->session_logger.finish(status);
  session_active = false;
}

size_t ChoiceGame::shut_down_session() {
  _finish_session(SessionStatus::kStopped);
  const size_t lost = logs->session_logger.close();
  return lost + logs->answers.close();
}

// --- drawing ----------------------------------------------------------------

void ChoiceGame::draw() {
  screen.fill(colors::BACKGROUND);
  switch (state) {
    case GameState::kMenu:
      ui_renderer.draw_menu(menu_view(), button_focus_index);
      break;
    case GameState::kPlaying:
    case GameState::kFeedback:
      _draw_gameplay();
      // The answer time runs from the frame that first shows the question.
      if (state == GameState::kPlaying && !question_drawn) {
        logs->answers.question_shown();
        question_drawn = true;
      }
      break;
    case GameState::kLevelComplete:
      ui_renderer.draw_level_complete(level_manager.get_level_info().level, summary_lines,
                                      stop_asked ? -1 : button_focus_index);
      break;
    case GameState::kGameComplete:
      ui_renderer.draw_game_complete({score_line(total_score, total_trials)});
      break;
    case GameState::kLicense:
      ui_renderer.draw_license(license_scroll_offset);
      break;
    case GameState::kProgress:
      ui_renderer.draw_progress(past_games_.view(), players_.move_offered(past_games_.view()));
      break;
    case GameState::kPlayers:
      ui_renderer.draw_players(players_.list_view(), button_focus_index);
      break;
    case GameState::kNewPlayer:
      ui_renderer.draw_player_form(players_.form());
      break;
    case GameState::kMoveGame:
      ui_renderer.draw_progress(past_games_.view(), players_.move_offered(past_games_.view()));
      ui_renderer.draw_move_question(players_.move_question(past_games_.view()), button_focus_index);
      break;
  }
  if (stop_asked) ui_renderer.draw_stop_question(button_focus_index, stop_restart_key());
  screen.present();
}

void ChoiceGame::_draw_gameplay() {
  const Trial* trial = level_manager.get_current_trial();
  const LevelInfo info = level_manager.get_level_info();
  // This level's right answers, under the words that say so: the count starts again at each level.
  const std::vector<std::string> score{language_manager.get_text("score_scope"),
                                       language_manager.format_text("score", std::to_string(info.score))};
  if (state == GameState::kFeedback) {
    // The message takes the top bar's place of the progress lines; the score stays.
    const std::string hint = feedback_timer == 0 ? language_manager.get_text("press_continue") : "";
    ui_renderer.draw_feedback({feedback_text, feedback_color, hint}, score);
  } else {
    // While reading aloud, the button that reads the question again takes the middle of the bar.
    const bool read_again = reading_.on();
    std::vector<std::string> progress_lines{
        language_manager.format_text("level", {std::to_string(TOTAL_LEVELS), std::to_string(info.level)}),
        language_manager.format_text("question",
                                     {std::to_string(info.total_questions), native_ordinal(info.question)})};
    // Whose record the game is, so that nobody plays on another's by mistake.
    if (const Player* player = players_.current()) {
      progress_lines.push_back(language_manager.format_text("player_line", player->name));
    }
    const std::string_view hint = reading_.stopped() ? "reading_stopped" : "pick_answer";
    ui_renderer.draw_top_bar(
        progress_lines, read_again ? std::nullopt : std::optional(language_manager.get_text(hint)), score);
    if (read_again) ui_renderer.draw_read_again();
  }
  draw_panel(screen, board_rect, colors::WHITE, colors::PANEL_BORDER, 24);
  if (trial == nullptr) return;
  _draw_fitted_text(prompt_rect, trial->prompt);
  const size_t count = std::min(option_rects.size(), trial->options.size());
  const Font& option_font = _sized_font(option_font_size);
  for (size_t i = 0; i < count; ++i) {
    const int index = static_cast<int>(i);
    ui_renderer.draw_option(index, option_rects[i], trial->options[i], option_font, mark_of(index));
  }
  if (const int focus = focused_option(); focus >= 0) {
    draw_rect_focus(screen, option_rects[static_cast<size_t>(focus)], colors::ACCENT);
  }
}

int ChoiceGame::focused_option() const {
  if (option_rects.empty() || (state != GameState::kPlaying && state != GameState::kFeedback)) return -1;
  return std::clamp(keyboard_focus_index, 0, static_cast<int>(option_rects.size()) - 1);
}

void ChoiceGame::_draw_center_text(const Rect& rect, std::string_view text, const Font& font, int font_size,
                                   int weight) {
  ui_renderer.draw_question(rect, text, font, font_size, weight);
}

OptionMark ChoiceGame::mark_of(int index) const {
  const Trial* trial = level_manager.get_current_trial();
  if (state != GameState::kFeedback || trial == nullptr) return OptionMark::kNone;
  if (index == trial->correct_index) return OptionMark::kRight;
  if (index == answered_index) return OptionMark::kWrongChoice;
  return OptionMark::kNone;
}

const Font& ChoiceGame::_sized_font(int pixel_size) {
  auto& slot = _font_cache[pixel_size];
  if (!slot) slot = load_ui_font(font_chain, pixel_size);
  return *slot;
}

void ChoiceGame::_draw_fitted_text(const Rect& rect, std::string_view text) {
  _draw_center_text(rect, text, _sized_font(question_font_size), question_font_size);
}

}  // namespace boralmi
