#include "core/choice_engine.h"

#include <algorithm>
#include <exception>

#include "content/speech_form.h"
#include "platform/pointer.h"
#include "shared/draw.h"
#include "shared/keyboard_nav.h"
#include "shared/progress.h"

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

// The folder whose logs the progress screen reads: the log folder, or the
// fallback folder when the newest session rows went there.
std::filesystem::path newest_log_folder(const LogOptions& options, const std::string& session_file) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path folder = options.log_dir;
  fs::file_time_type newest = fs::last_write_time(folder / session_file, error);
  if (error) newest = fs::file_time_type::min();
  if (const auto fallback = options.fallback_dir ? options.fallback_dir() : std::nullopt) {
    const fs::file_time_type written = fs::last_write_time(*fallback / session_file, error);
    if (!error && written > newest) folder = *fallback;
  }
  return folder;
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
                  [this](int size) { return load_ui_font(font_chain, size); }),
      log_options(with_defaults(services.log ? std::move(*services.log) : default_log_options(media_))),
      session_logger(settings_.session_name, log_options),
      answer_logger(settings_.session_name, log_options, trial_kind_levels()),
      level_manager(services.random ? std::move(services.random) : std::make_unique<Mt19937Random>()),
      reading(media_.load_setting(kReadingSetting) == "on") {}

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
      _finish_session("stopped");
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
      if (key != Key::kEscape && !is_confirm(key)) return false;
      _go_menu();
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
    default:
      return {};
  }
}

bool ChoiceGame::_key_on_buttons(Key key) {
  const std::vector<PlacedButton> buttons = buttons_on_show();
  if (buttons.empty()) return false;
  if (is_arrow(key)) {
    std::vector<Rect> rects;
    for (const PlacedButton& b : buttons) rects.push_back(b.rect);
    button_focus_index = move_rect_focus(rects, button_focus_index, key);
    return true;
  }
  if (!is_confirm(key)) return false;
  press_button(
      buttons[static_cast<size_t>(std::clamp(button_focus_index, 0, static_cast<int>(buttons.size()) - 1))]
          .button);
  return true;
}

void ChoiceGame::press_button(ScreenButton button) {
  switch (button) {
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
    case ScreenButton::kStopGame:
      _go_menu();
      break;
    case ScreenButton::kKeepPlaying:
      keep_playing();
      break;
    case ScreenButton::kReading:
      set_reading(!reading);
      break;
  }
}

void ChoiceGame::show_reading_switch() {
  // The page has a switch of its own.
  const bool shown = reading_offered() && ui_renderer.hooks() == nullptr;
  ui_renderer.set_reading_switch(shown ? std::optional(reading) : std::nullopt);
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
    if (b.rect.contains(position)) return press_button(b.button);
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
  _finish_session("stopped");
  if (leftovers == Leftovers::kClear) clear_leftovers();
  _show(GameState::kMenu);
}

void ChoiceGame::_show(GameState next) {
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
    const std::filesystem::path folder =
        newest_log_folder(log_options, session_log_file_name(settings.session_name));
    progress =
        build_progress(read_progress_history(folder / session_log_file_name(settings.session_name),
                                             folder / answer_log_file_name(settings.session_name), today),
                       today, TRIAL_KIND_NAMES);
  } catch (const std::exception& e) {
    // The screen still opens, with what it can say without the logs.
    log_options.on_error(std::string("progress: cannot read the logs: ") + e.what());
    progress = build_progress({}, today, TRIAL_KIND_NAMES);
  }
  progress_view = make_progress_view(progress, language_manager);
  _show(GameState::kProgress);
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
      if (state != GameState::kLevelComplete && state != GameState::kGameComplete &&
          state != GameState::kLicense && state != GameState::kProgress) {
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
  }
  return false;
}

void ChoiceGame::stop_session() { _finish_session("stopped"); }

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
    session_logger.increment(SessionCounter::kCorrectActions);
  } else {
    session_logger.increment(SessionCounter::kWrongActions);
  }
  _set_feedback(correct);
  session_logger.set_metric(SessionCounter::kScore, total_score);
  _show(GameState::kFeedback);
  read_aloud(spoken_sentences(feedback_text));
}

void ChoiceGame::_record_answer(int option_index, bool correct, AnswerInput input) {
  const Trial* trial = level_manager.get_current_trial();
  if (trial == nullptr || option_index >= static_cast<int>(trial->options.size())) return;
  const LevelInfo info = level_manager.get_level_info();
  answer_logger.record({.session_started_at = session_logger.started_at_text(),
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
                        .response_ms = question_drawn ? answer_logger.response_ms() : 0,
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
    _finish_session("completed");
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
  session_logger.start(language_manager.get_current_language());
  session_active = true;
}

void ChoiceGame::_finish_session(std::string_view status) {
  if (!session_active) return;
  session_logger.finish(status);
  session_active = false;
}

size_t ChoiceGame::shut_down_session() {
  _finish_session("stopped");
  const size_t lost = session_logger.close();
  return lost + answer_logger.close();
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
        answer_logger.question_shown();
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
    const bool read_again = reading_on() && ui_renderer.hooks() == nullptr;
    ui_renderer.draw_top_bar(
        {language_manager.format_text("level", {std::to_string(TOTAL_LEVELS), std::to_string(info.level)}),
         language_manager.format_text("question",
                                      {std::to_string(info.total_questions), std::to_string(info.question)})},
        read_again ? std::nullopt : std::optional(language_manager.get_text("pick_answer")), score);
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
