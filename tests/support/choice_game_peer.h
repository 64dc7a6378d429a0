// The one door of the tests and the benchmarks into ChoiceGame's private parts:
// the fields a test checks (read-only) or really arranges, the steps it calls
// one by one, and the trial on show with its right answer.
#pragma once

#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/choice_engine.h"

namespace boralmi {

// A state in a failing check reads as its name in GAME_STATES.
inline void PrintTo(GameState state, std::ostream* out) { *out << state_name(state); }

class ChoiceGamePeer {
 public:
  explicit ChoiceGamePeer(ChoiceGame& game) : game_(game) {}

  // Settings and the parts the game owns, to read.
  const ScreenConfig& config() const { return game_.config; }
  int feedback_frames() const { return game_.host.feedback_frames; }
  const LevelManager& level_manager() const { return game_.level_manager; }
  const SessionLogger& session_logger() const { return game_.logs->session_logger; }
  int max_license_scroll() { return game_.ui_renderer.max_license_scroll(); }

  // The game in play. The benchmarks set a finished game's totals.
  GameState state() const { return game_.state; }
  int& total_score() { return game_.total_score; }
  int& total_trials() { return game_.total_trials; }
  bool session_active() const { return game_.session_active; }
  const std::vector<std::string>& summary_lines() const { return game_.summary_lines; }

  // The screen's interaction state and the layout of the trial on show. The
  // benchmarks cut the rest after a change of screen and hold the feedback;
  // a test leaves the guide scrolled.
  int& input_guard_frames() { return game_.input_guard_frames; }
  int& feedback_timer() { return game_.feedback_timer; }
  const std::string& feedback_text() const { return game_.feedback_text; }
  Color feedback_color() const { return game_.feedback_color; }
  int answered_index() const { return game_.answered_index; }
  int keyboard_focus_index() const { return game_.keyboard_focus_index; }
  int button_focus_index() const { return game_.button_focus_index; }
  // The buttons of the screen on show, and the top bar's stop button.
  std::vector<PlacedButton> buttons_on_show() { return game_.buttons_on_show(); }
  Rect stop_button() { return game_.ui_renderer.stop_button(); }
  int& license_scroll_offset() { return game_.license_scroll_offset; }
  const Rect& board_rect() const { return game_.board_rect; }
  const Rect& prompt_rect() const { return game_.prompt_rect; }
  const std::vector<Rect>& option_rects() const { return game_.option_rects; }
  int question_font_size() const { return game_.question_font_size; }
  int option_font_size() const { return game_.option_font_size; }
  // The benchmarks measure drawing with no font kept from earlier frames: the
  // faces but the three the renderer holds are let go.
  void clear_font_cache() {
    std::erase_if(game_._font_cache, [this](const auto& entry) {
      const int size = entry.first;
      return size != game_.config.font_size_large && size != game_.config.font_size_medium &&
             size != game_.config.font_size_small;
    });
  }
  const ProgressView& progress_view() const { return game_.past_games_.view(); }
  const PlayerForm& player_form() const { return game_.players_.form(); }
  std::vector<std::string> player_labels() const { return game_.players_.list_view().names; }

  // Steps of the controller, called on their own.
  void start_level(int level_index) { game_.start_level(level_index); }
  void layout(const Trial& trial) { game_._layout(trial); }
  void draw_fitted_text(const Rect& rect, std::string_view text) { game_._draw_fitted_text(rect, text); }
  const Font& sized_font(int pixel_size) { return game_._sized_font(pixel_size); }

  // The trial on show, which a test may replace (its texts, its right answer).
  const Trial& current_trial() const {
    const Trial* shown = game_.level_manager.get_current_trial();
    if (shown == nullptr) throw std::logic_error("no trial on show");
    return *shown;
  }
  void replace_trial(Trial trial) {
    current_trial();  // throws when no trial is on show
    game_.level_manager.replace_current_trial(std::move(trial));
  }
  // Makes option `index` the right answer of the trial on show.
  void set_right_answer(int index) {
    Trial trial = current_trial();
    trial.correct_index = index;
    trial.answer = trial.options.at(static_cast<size_t>(index));
    replace_trial(std::move(trial));
  }

 private:
  ChoiceGame& game_;
};

}  // namespace boralmi
