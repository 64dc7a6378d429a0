#include "core/choice_engine.h"

#include <algorithm>
#include <exception>

#include "content/speech_form.h"
#include "platform/file_access.h"
#include "platform/platform_utils.h"
#include "shared/keyboard_nav.h"
#include "shared/progress.h"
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

// The folders whose logs hold a player's games: the log folder, and the
// fallback folder that took the rows the log folder refused.
std::vector<std::filesystem::path> game_folders(const LogOptions& options) {
  std::vector<std::filesystem::path> folders{options.log_dir};
  if (auto fallback = options.fallback_dir ? options.fallback_dir() : std::nullopt) {
    if (*fallback != options.log_dir) folders.push_back(std::move(*fallback));
  }
  return folders;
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

// The remembered switch of reading aloud: "on" or "off".
constexpr std::string_view kReadingSetting = "reading";
// The id of the player chosen last; "" the unnamed player.
constexpr std::string_view kPlayerSetting = "player";

// The longest text a field of the new player's form keeps: enough to show
// why a name is too long, never a text without end.
constexpr size_t kFieldMaxBytes = 200;

// `text` without its last UTF-8 character.
void erase_last_character(std::string& text) {
  while (!text.empty()) {
    const unsigned char c = static_cast<unsigned char>(text.back());
    text.pop_back();
    if ((c & 0xC0) != 0x80) return;  // the character's first byte
  }
}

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
      roster(log_options.log_dir),
      level_manager(services.random ? std::move(services.random) : std::make_unique<Mt19937Random>()),
      reading(media_.load_setting(kReadingSetting) == "on") {
  // What a program killed midway left: a move finished, temporary files removed.
  // The page's log store keeps every change whole, and moves rows in one step:
  // in the browser nothing is left half done.
  if (!media.is_browser()) {
    for (const std::string& problem :
         roster.recover(log_options.fallback_dir ? log_options.fallback_dir() : std::nullopt)) {
      log_options.on_error(problem);
    }
  }
  if (const std::string damaged = roster.load(); !damaged.empty()) log_options.on_error(damaged);
  // The player chosen last, while still on the list; else the unnamed player.
  const std::string remembered = media.load_setting(kPlayerSetting).value_or("");
  player_id = roster.find(remembered) != nullptr ? remembered : "";
  logs = std::make_unique<PlayerLogs>(settings.session_name, player_log_options(player_id));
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

// --- input ------------------------------------------------------------------

bool ChoiceGame::handle_event(const InputEvent& event) {
  // Closing the window always works; the other presses and keys wait out the guard.
  const bool resting = input_guard_frames > 0;
  switch (event.type) {
    case InputEvent::Type::kQuit:
      _finish_session(SessionStatus::kStopped);
      return false;

    case InputEvent::Type::kKeyDown:
      if (!event.repeat && !resting) _key_pressed(event.key);  // a held key acts once
      break;

    case InputEvent::Type::kMouseButtonDown:
      if (event.button != 1 || resting) break;
      if (auto pos = get_touch_pos(event, screen, media)) _pointer_pressed(*pos, AnswerInput::kMouse);
      break;
    case InputEvent::Type::kFingerDown:
      if (resting) break;
      if (auto pos = get_touch_pos(event, screen, media)) _pointer_pressed(*pos, AnswerInput::kTouch);
      break;

    case InputEvent::Type::kMouseWheel:
      if (state == GameState::kLicense) _scroll_license(-static_cast<long long>(event.wheel_y));
      break;

    case InputEvent::Type::kTextInput:
    case InputEvent::Type::kTextEditing:
      if (state == GameState::kNewPlayer) edit_player_form(event);
      break;

    case InputEvent::Type::kOther:
      break;
  }
  return true;
}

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
        return set_reading(!reading);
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
      if (key == Key::kM && move_offered()) {
        open_players(true);
        return true;
      }
      if (key != Key::kEscape && !is_confirm(key)) return false;
      _go_menu();
      return true;
    case GameState::kPlayers:
      if (key != Key::kEscape) return _key_on_buttons(key);
      if (moving_game) {
        open_progress();
      } else {
        _go_menu();
      }
      return true;
    case GameState::kMoveGame:
      if (key != Key::kEscape) return _key_on_buttons(key);
      open_progress();
      return true;
    case GameState::kNewPlayer:
      // Letters are the field's (they come as text); these keys move and decide.
      if (key == Key::kEscape) {
        open_players();
      } else if (key == Key::kReturn || key == Key::kKeypadEnter) {
        save_player_form();
      } else if (key == Key::kTab || key == Key::kUp || key == Key::kDown) {
        type_into(1 - player_form.field);
      } else if (key == Key::kBackspace) {
        if (!player_form.composing.empty()) return false;  // the input method's own
        erase_last_character(player_form.field == 0 ? player_form.name : player_form.code);
      } else {
        return false;
      }
      return true;
  }
  return false;
}

std::vector<PlacedButton> ChoiceGame::buttons_on_show() {
  if (stop_asked) return ui_renderer.stop_question_buttons();
  switch (state) {
    case GameState::kMenu:
      show_reading_switch();
      return ui_renderer.menu_buttons();
    case GameState::kLevelComplete:
      return ui_renderer.level_result_buttons();
    case GameState::kPlayers:
      return ui_renderer.player_buttons(player_labels(), players_foot());
    case GameState::kNewPlayer:
      return ui_renderer.player_form_buttons(player_form);
    case GameState::kMoveGame:
      return ui_renderer.move_question_buttons(move_question());
    case GameState::kProgress:
      if (const std::optional<Rect> move = ui_renderer.move_game_button()) {
        return {{ScreenButton::kMoveGame, *move}};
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

void ChoiceGame::press_button(const PlacedButton& placed) {
  switch (placed.button) {
    case ScreenButton::kStart:
      _start_new_game();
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
      set_reading(!reading);
      break;
    case ScreenButton::kOtherPlayer:
      open_players();
      break;
    case ScreenButton::kPlayer: {
      if (placed.index < 0 || placed.index >= static_cast<int>(players_shown.size())) break;
      const std::string& id = players_shown[static_cast<size_t>(placed.index)];
      if (moving_game) {
        move_to = id;
        move_message.clear();
        _show(GameState::kMoveGame);
        break;
      }
      choose_player(id);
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
      open_player_form(player_id);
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
  }
}

void ChoiceGame::show_reading_switch() {
  ReadingSwitch look = ReadingSwitch::kNone;  // the page has a switch of its own
  if (ui_renderer.hooks() == nullptr) {
    switch (media.speech().state()) {
      case VoiceState::kNoService:
        break;
      case VoiceState::kReady:
        look = reading ? ReadingSwitch::kOn : ReadingSwitch::kOff;
        break;
      case VoiceState::kFailed:
        look = reading ? ReadingSwitch::kStopped : ReadingSwitch::kPlace;
        break;
      case VoiceState::kWaiting:
      case VoiceState::kNoVoice:
        look = ReadingSwitch::kPlace;
        break;
    }
  }
  ui_renderer.set_reading_switch(look);
  const Player* player = current_player();
  ui_renderer.set_menu_player(player != nullptr ? player->name : "");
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

void ChoiceGame::_pointer_pressed(Point position, AnswerInput input) {
  // A press on a button presses it; the question's other presses do nothing.
  for (const PlacedButton& b : buttons_on_show()) {
    if (b.rect.contains(position)) return press_button(b);
  }
  if (stop_asked) return;
  switch (state) {
    case GameState::kMenu:
      break;
    case GameState::kPlaying:
      if (ui_renderer.stop_button().contains(position)) {
        ask_stop();
        break;
      }
      if (reading_on() && ui_renderer.hooks() == nullptr &&
          ui_renderer.read_again_rect().contains(position)) {
        read_question();
        break;
      }
      for (size_t i = 0; i < option_rects.size(); ++i) {
        if (option_rects[i].contains(position)) {
          keyboard_focus_index = static_cast<int>(i);  // the ring goes to the answer taken
          _handle_choice(static_cast<int>(i), input);
          break;
        }
      }
      break;
    case GameState::kFeedback:
      if (ui_renderer.stop_button().contains(position)) {
        ask_stop();
      } else {
        _advance_after_feedback();
      }
      break;
    case GameState::kLevelComplete:
      _go_next_level();  // anywhere but on its buttons
      break;
    case GameState::kGameComplete:
    case GameState::kLicense:
    case GameState::kProgress:
      _go_menu();
      break;
    case GameState::kPlayers:
    case GameState::kMoveGame:
      break;
    case GameState::kNewPlayer:
      for (int field = 0; field < 2; ++field) {
        if (ui_renderer.player_field(field).contains(position)) type_into(field);
      }
      break;
  }
}

// --- transitions ------------------------------------------------------------

void ChoiceGame::_start_new_game(Leftovers leftovers) {
  total_score = 0;
  total_trials = 0;
  // A message still running from an abandoned game must not show over the new one.
  feedback_text.clear();
  feedback_timer = 0;
  if (leftovers == Leftovers::kClear) clear_leftovers();
  start_level(0);
}

void ChoiceGame::_go_next_level() {
  level_manager.next_level();
  start_level(level_manager.current_level());
}

void ChoiceGame::_go_menu(Leftovers leftovers) {
  _finish_session(SessionStatus::kStopped);
  if (leftovers == Leftovers::kClear) clear_leftovers();
  _show(GameState::kMenu);
}

void ChoiceGame::_show(GameState next) {
  if (state == GameState::kNewPlayer && next != GameState::kNewPlayer) media.stop_text_input();
  state = next;
  stop_asked = false;
  button_focus_index = 0;
  input_guard_frames = INPUT_REST_FRAMES;
  // Nothing of the screen before goes on being read over the new one.
  if (reading_on()) media.speech().cancel();
}

// --- reading aloud ----------------------------------------------------------

bool ChoiceGame::set_reading(bool on) {
  if (!reading_offered()) return false;
  reading = on;
  media.save_setting(kReadingSetting, on ? "on" : "off");
  if (!on) media.speech().cancel();
  return true;
}

void ChoiceGame::read_aloud(const std::vector<std::string>& sentences) {
  if (reading_on()) media.speech().speak(sentences);
}

bool ChoiceGame::read_question() {
  const Trial* trial = level_manager.get_current_trial();
  if ((state != GameState::kPlaying && state != GameState::kFeedback) || trial == nullptr || !reading_on()) {
    return false;
  }
  read_aloud(question_speech(*trial));
  return true;
}

void ChoiceGame::open_progress() {
  const auto today = local_date(log_options.wall());
  Progress progress;
  try {
    // Both folders: a game whose rows went to the fallback (a full disk) stays in view.
    std::vector<LogFiles> folders;
    for (const std::filesystem::path& folder : game_folders(player_log_options(player_id))) {
      folders.push_back({folder / session_log_file_name(settings.session_name),
                         folder / answer_log_file_name(settings.session_name)});
    }
    progress = build_progress(read_progress_history(folders, today), today, TRIAL_KIND_NAMES);
  } catch (const std::exception& e) {
    // The screen still opens, with what it can say without the logs.
    log_options.on_error(std::string("progress: cannot read the logs: ") + e.what());
    progress = build_progress({}, today, TRIAL_KIND_NAMES);
  }
  progress_view = make_progress_view(progress, language_manager);
  last_game_shown = progress.games.empty() ? std::string() : progress.games.back().started_at;
  if (const Player* player = current_player()) {
    progress_view.title = language_manager.format_text("progress_title_player", player->name);
  }
  ui_renderer.set_move_offered(move_offered());
  _show(GameState::kProgress);
}

// --- players ------------------------------------------------------------------

LogOptions ChoiceGame::player_log_options(std::string_view id) const {
  LogOptions options = log_options;
  options.log_dir = roster.log_dir_of(id);
  if (!id.empty() && log_options.fallback_dir) {
    // A player's rows that the log folder refuses go to a folder of their own there too.
    options.fallback_dir = [fallback = log_options.fallback_dir,
                            folder = std::filesystem::path(PLAYERS_DIR_NAME) /
                                     std::string(id)]() -> std::optional<std::filesystem::path> {
      if (auto dir = fallback()) return *dir / folder;
      return std::nullopt;
    };
  }
  return options;
}

void ChoiceGame::choose_player(std::string_view id) {
  if (session_active || id == player_id) return;
  // The last attempt at the rows the old logs keep, before the new ones take over.
  logs->session.close();
  logs->answers.close();
  player_id = std::string(id);
  logs = std::make_unique<PlayerLogs>(settings.session_name, player_log_options(player_id));
  media.save_setting(kPlayerSetting, player_id);
}

std::vector<std::string> ChoiceGame::players_listed() const {
  std::vector<std::string> ids;
  if (moving_game) {
    // Everyone but the player whose game it is; the unnamed player too.
    for (const Player& player : roster.players()) {
      if (player.id != player_id) ids.push_back(player.id);
    }
    if (!player_id.empty()) ids.emplace_back();
    return ids;
  }
  for (const Player& player : roster.players()) ids.push_back(player.id);
  std::error_code error;
  if (player_id.empty() ||
      std::filesystem::exists(log_options.log_dir / session_log_file_name(settings.session_name), error)) {
    ids.emplace_back();
  }
  return ids;
}

std::vector<std::string> ChoiceGame::player_labels() const {
  std::vector<std::string> labels;
  for (const std::string& id : players_shown) {
    const Player* player = roster.find(id);
    labels.push_back(player != nullptr
                         ? player->name
                         : language_manager.get_text(moving_game ? "no_name_record" : "no_name_player"));
  }
  return labels;
}

void ChoiceGame::open_players(bool moving) {
  if (const std::string damaged = roster.load(); !damaged.empty()) log_options.on_error(damaged);
  moving_game = moving;
  players_shown = players_listed();
  players_notice.clear();
  _show(GameState::kPlayers);
  // The ring starts on the player who plays now.
  const auto current = std::find(players_shown.begin(), players_shown.end(), player_id);
  if (current != players_shown.end()) button_focus_index = static_cast<int>(current - players_shown.begin());
}

std::vector<ScreenButton> ChoiceGame::players_foot() const {
  if (moving_game) return {ScreenButton::kCancel};
  if (current_player() == nullptr) return {ScreenButton::kAddPlayer, ScreenButton::kMenu};
  return {ScreenButton::kAddPlayer, ScreenButton::kEditPlayer, ScreenButton::kMenu};
}

void ChoiceGame::open_player_form(const std::string& id) {
  player_form = PlayerForm{};
  if (const Player* player = roster.find(id)) {
    player_form.id = player->id;
    player_form.name = player->name;
    player_form.code = player->code;
  }
  _show(GameState::kNewPlayer);
  type_into(0);
}

void ChoiceGame::type_into(int field) {
  player_form.field = field;
  player_form.composing.clear();
  media.start_text_input(ui_renderer.player_field(field));
}

void ChoiceGame::edit_player_form(const InputEvent& event) {
  if (event.type == InputEvent::Type::kTextEditing) {
    player_form.composing = event.text;
    return;
  }
  player_form.composing.clear();
  std::string& text = player_form.field == 0 ? player_form.name : player_form.code;
  if (text.size() + event.text.size() <= kFieldMaxBytes) text += event.text;
}

namespace {

// The text that says why a name or a study code was refused, naming the field it is about.
std::string_view entry_message_key(EntryProblem problem, EntryField field) {
  static constexpr struct {
    EntryField field;
    EntryProblem problem;
    std::string_view key;
  } kMessages[] = {
      {EntryField::name, EntryProblem::empty, "entry_empty"},
      {EntryField::name, EntryProblem::too_long, "entry_too_long"},
      {EntryField::name, EntryProblem::control, "entry_control"},
      {EntryField::name, EntryProblem::separator, "entry_separator"},
      {EntryField::name, EntryProblem::taken, "entry_taken"},
      {EntryField::name, EntryProblem::invisible, "entry_invisible"},
      {EntryField::code, EntryProblem::too_long, "entry_code_too_long"},
      {EntryField::code, EntryProblem::taken, "entry_code_taken"},
      {EntryField::code, EntryProblem::control, "entry_code_form"},
      {EntryField::code, EntryProblem::separator, "entry_code_form"},
      {EntryField::code, EntryProblem::code_form, "entry_code_form"},
  };
  for (const auto& message : kMessages) {
    if (message.field == field && message.problem == problem) return message.key;
  }
  return "entry_not_saved";
}

}  // namespace

void ChoiceGame::save_player_form() {
  // A name and its study code are one save: both change, or neither.
  const RosterChange change =
      player_form.id.empty()
          ? roster.add(player_form.name, player_form.code, format_local_time(log_options.wall()))
          : roster.edit(player_form.id, player_form.name, player_form.code);
  if (change.ok()) {
    if (!player_form.id.empty()) {
      _go_menu();
      return;
    }
    // A new player is listed, not chosen: who plays is chosen on the list,
    // where the ring waits on the new name.
    const Player* added = roster.find(change.id);
    const std::string name = added != nullptr ? added->name : player_form.name;
    open_players();
    players_notice = language_manager.format_text("player_added", name);
    const auto at = std::find(players_shown.begin(), players_shown.end(), change.id);
    if (at != players_shown.end()) button_focus_index = static_cast<int>(at - players_shown.begin());
    return;
  }
  player_form.message = language_manager.get_text(entry_message_key(change.problem, change.field));
  if (!change.error.empty()) log_options.on_error("players: " + change.error);
}

void ChoiceGame::remove_player_in_form() {
  const Player* player = roster.find(player_form.id);
  if (player == nullptr) return;
  const std::string name = player->name;
  const RosterChange change = roster.remove(player_form.id);
  if (!change.ok()) {
    player_form.message = language_manager.get_text("entry_not_saved");
    if (!change.error.empty()) log_options.on_error("players: " + change.error);
    return;
  }
  if (change.id == player_id) choose_player("");
  open_players();
  players_notice = language_manager.format_text("player_removed", name);
}

bool ChoiceGame::move_offered() const { return !roster.players().empty() && !progress_view.games.empty(); }

std::vector<std::string> ChoiceGame::move_question() const {
  const std::string day = progress_view.games.empty() ? std::string() : progress_view.games.back().date;
  const Player* to = roster.find(move_to);
  std::vector<std::string> lines{to != nullptr
                                     ? language_manager.format_text("move_question", {day, to->name})
                                     : language_manager.format_text("move_question_unnamed", day),
                                 language_manager.get_text("move_detail")};
  if (!move_message.empty()) lines.push_back(move_message);
  return lines;
}

void ChoiceGame::move_game() {
  const std::string& key = settings.session_name;
  // The game the question names, from whichever of the player's folders holds it.
  MovedGame moved;
  std::optional<std::string> error;
  for (const std::filesystem::path& from : game_folders(player_log_options(player_id))) {
    error = move_last_game(roster.move_journal(), from, roster.log_dir_of(move_to),
                           session_log_file_name(key), answer_log_file_name(key), last_game_shown, &moved);
    if (error || !moved.started_at.empty()) break;
  }
  if (error || moved.started_at.empty()) {
    log_options.on_error("players: the last game was not moved: " +
                         error.value_or("no game started at " + last_game_shown));
    move_message = language_manager.get_text("move_failed");
    return;
  }
  moving_game = false;
  open_progress();
}

bool ChoiceGame::apply(const PageAction& action) {
  using Kind = PageAction::Kind;
  const bool in_menu = state == GameState::kMenu;
  if (stop_asked) {
    switch (action.kind) {
      case Kind::kResume:
        keep_playing();
        return true;
      case Kind::kEnd:
        _go_menu(Leftovers::kClear);
        return true;
      case Kind::kKey:
        return input_guard_frames == 0 && _key_pressed(action.key);
      default:
        return false;
    }
  }
  switch (action.kind) {
    case Kind::kStart:
      if (!in_menu) return false;
      _start_new_game(Leftovers::kClear);
      return true;
    case Kind::kGuide:
      if (!in_menu) return false;
      _show(GameState::kLicense);
      return true;
    case Kind::kProgress:
      if (!in_menu) return false;
      open_progress();
      return true;
    case Kind::kNext:
      if (state != GameState::kLevelComplete) return false;
      _go_next_level();
      return true;
    case Kind::kMenu:
      if (state == GameState::kLevelComplete) {
        ask_stop();  // the game goes on at the next level unless the player stops it
        return true;
      }
      if (state != GameState::kGameComplete && state != GameState::kLicense &&
          state != GameState::kProgress) {
        return false;
      }
      _go_menu(Leftovers::kClear);
      return true;
    case Kind::kStop:
      if (state != GameState::kPlaying && state != GameState::kFeedback) return false;
      ask_stop();
      return true;
    case Kind::kResume:
    case Kind::kEnd:
      return false;  // the question is not on show
    case Kind::kAnswer:
      return press_option(action.option, action.input);
    case Kind::kKey:
      return input_guard_frames == 0 && _key_pressed(action.key);
    case Kind::kReading:
      return in_menu && set_reading(action.on);
    case Kind::kReadAgain:
      return read_question();
    case Kind::kPress:
      return press_shown_button(action.button, action.option);
    case Kind::kFields:
      // As typed into the game's own fields, and as long at most.
      if (state != GameState::kNewPlayer) return false;
      player_form.name = action.name.substr(0, kFieldMaxBytes);
      player_form.code = action.code.substr(0, kFieldMaxBytes);
      player_form.composing.clear();
      return true;
  }
  return false;
}

bool ChoiceGame::press_shown_button(ScreenButton button, int index) {
  for (const PlacedButton& placed : buttons_on_show()) {
    if (placed.button != button || placed.index != index) continue;
    press_button(placed);
    return true;
  }
  return false;
}

std::string ChoiceGame::player_file_label() const {
  const Player* player = current_player();
  if (player == nullptr) return "";
  return player->code.empty() ? player->name : player->code;
}

void ChoiceGame::stop_session() { _finish_session(SessionStatus::kStopped); }

void ChoiceGame::return_to_menu() { _go_menu(Leftovers::kClear); }

bool ChoiceGame::press_option(int index, AnswerInput input) {
  if (input_guard_frames > 0 || index < 0 || index >= static_cast<int>(option_rects.size())) return false;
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

void ChoiceGame::clear_leftovers() {
  license_scroll_offset = 0;
  summary_lines.clear();
  feedback_text.clear();
  feedback_timer = 0;
  answered_index = -1;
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
    logs->session.increment(SessionCounter::kCorrectActions);
  } else {
    logs->session.increment(SessionCounter::kWrongActions);
  }
  _set_feedback(correct);
  logs->session.set_metric(SessionCounter::kScore, total_score);
  _show(GameState::kFeedback);
  read_aloud(spoken_sentences(feedback_text));
}

void ChoiceGame::_record_answer(int option_index, bool correct, AnswerInput input) {
  const Trial* trial = level_manager.get_current_trial();
  if (trial == nullptr || option_index >= static_cast<int>(trial->options.size())) return;
  const LevelInfo info = level_manager.get_level_info();
  logs->answers.record({.session_started_at = logs->session.started_at_text(),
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
  if (level_manager.is_last_level()) {
    _show(GameState::kGameComplete);
    _finish_session(SessionStatus::kCompleted);
    std::vector<std::string> spoken = spoken_sentences(language_manager.get_text("all_complete"));
    for (std::string& sentence : spoken_sentences(score_line(total_score, total_trials)))
      spoken.push_back(std::move(sentence));
    read_aloud(spoken);
  } else {
    _show(GameState::kLevelComplete);
    std::vector<std::string> spoken =
        spoken_sentences(language_manager.format_text("complete", std::to_string(info.level)));
    for (std::string& sentence : spoken_sentences(score_line(info.score, info.total_questions))) {
      spoken.push_back(std::move(sentence));
    }
    read_aloud(spoken);
  }
}

std::string ChoiceGame::score_line(int score, int count) const {
  return language_manager.format_text("score_line", {std::to_string(count), std::to_string(score)});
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
  if (trial != nullptr) read_aloud(question_speech(*trial));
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
  logs->session.start(language_manager.get_current_language());
  session_active = true;
}

void ChoiceGame::_finish_session(SessionStatus status) {
  if (!session_active) return;
  logs->session.finish(status);
  session_active = false;
}

size_t ChoiceGame::shut_down_session() {
  _finish_session(SessionStatus::kStopped);
  const size_t lost = logs->session.close();
  return lost + logs->answers.close();
}

// --- drawing ----------------------------------------------------------------

void ChoiceGame::draw() {
  screen.fill(colors::BACKGROUND);
  switch (state) {
    case GameState::kMenu:
      show_reading_switch();
      ui_renderer.draw_menu(button_focus_index);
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
      ui_renderer.draw_progress(progress_view);
      break;
    case GameState::kPlayers: {
      // Who plays now is marked on the list they may change; the list of whom
      // a game goes to leaves them out.
      const auto now = std::find(players_shown.begin(), players_shown.end(), player_id);
      const int current =
          moving_game || now == players_shown.end() ? -1 : static_cast<int>(now - players_shown.begin());
      ui_renderer.draw_players(language_manager.get_text(moving_game ? "move_title" : "players_title"),
                               players_notice, player_labels(), players_foot(), button_focus_index, current);
      break;
    }
    case GameState::kNewPlayer:
      ui_renderer.draw_player_form(player_form);
      break;
    case GameState::kMoveGame:
      ui_renderer.draw_progress(progress_view);
      ui_renderer.draw_move_question(move_question(), button_focus_index);
      break;
  }
  if (stop_asked) ui_renderer.draw_stop_question(button_focus_index);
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
    const bool read_again = reading_on();
    std::vector<std::string> progress_lines{
        language_manager.format_text("level", {std::to_string(TOTAL_LEVELS), std::to_string(info.level)}),
        language_manager.format_text("question",
                                     {std::to_string(info.total_questions), std::to_string(info.question)})};
    // Whose record the game is, so that nobody plays on another's by mistake.
    if (const Player* player = current_player()) {
      progress_lines.push_back(language_manager.format_text("player_line", player->name));
    }
    const std::string_view hint = reading_stopped() ? "reading_stopped" : "pick_answer";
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
