// The one door of the tests and the benchmarks into ChoiceGame's private parts:
// the fields a test checks or arranges, the steps it calls one by one, and the
// right answer of the trial on show.
#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/choice_engine.h"

namespace boralmi {

class ChoiceGamePeer {
 public:
  explicit ChoiceGamePeer(ChoiceGame& game) : game_(game) {}

  // Settings and the parts the game owns.
  const ScreenConfig& config() const { return game_.config; }
  int feedback_frames() const { return game_.host.feedback_frames; }
  LevelManager& level_manager() { return game_.level_manager; }
  SessionLogger& session_logger() { return game_.session_logger; }
  UIRenderer& ui_renderer() { return game_.ui_renderer; }

  // The game in play.
  GameState& state() { return game_.state; }
  int& total_score() { return game_.total_score; }
  int& total_trials() { return game_.total_trials; }
  bool session_active() const { return game_.session_active; }
  std::vector<std::string>& summary_lines() { return game_.summary_lines; }

  // The screen's interaction state and the layout of the trial on show.
  int& input_guard_frames() { return game_.input_guard_frames; }
  int& feedback_timer() { return game_.feedback_timer; }
  const std::string& feedback_text() const { return game_.feedback_text; }
  Color feedback_color() const { return game_.feedback_color; }
  int answered_index() const { return game_.answered_index; }
  int keyboard_focus_index() const { return game_.keyboard_focus_index; }
  int& license_scroll_offset() { return game_.license_scroll_offset; }
  const Rect& board_rect() const { return game_.board_rect; }
  const Rect& prompt_rect() const { return game_.prompt_rect; }
  const std::vector<Rect>& option_rects() const { return game_.option_rects; }
  int question_font_size() const { return game_.question_font_size; }
  int option_font_size() const { return game_.option_font_size; }
  std::map<int, std::unique_ptr<Font>>& font_cache() { return game_._font_cache; }
  const ProgressView& progress_view() const { return game_.progress_view; }

  // Steps of the controller, called on their own.
  void start_level(int level_index) { game_.start_level(level_index); }
  void layout(const Trial& trial) { game_._layout(trial); }
  void draw_fitted_text(const Rect& rect, std::string_view text) { game_._draw_fitted_text(rect, text); }
  const Font& sized_font(int pixel_size) { return game_._sized_font(pixel_size); }

  // The trial on show, which a test may rewrite (its texts, its right answer).
  Trial& current_trial() {
    LevelManager& levels = game_.level_manager;
    const Trial* shown = levels.get_current_trial();
    if (shown == nullptr) throw std::logic_error("no trial on show");
    return levels.trials.at(static_cast<size_t>(shown - levels.trials.data()));
  }
  // Makes option `index` the right answer of the trial on show.
  void set_right_answer(int index) {
    Trial& trial = current_trial();
    trial.correct_index = index;
    trial.answer = trial.options.at(static_cast<size_t>(index));
  }

 private:
  ChoiceGame& game_;
};

}  // namespace boralmi
