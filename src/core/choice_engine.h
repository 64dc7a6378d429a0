// The generic controller for games that show one question with several answer
// options: the state machine, input, scoring, feedback timing, the layout of the
// question screen and its drawing.
//
// Sections of choice_engine.cc: construction; frame loop; input; answers and
// feedback; levels and trials; layout; session log; drawing; content blocks.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/constants.h"
#include "content/language.h"
#include "content/levels.h"
#include "core/content_block.h"
#include "platform/media.h"
#include "platform/platform_utils.h"
#include "shared/random_source.h"
#include "shared/shared_session_logger.h"
#include "ui/ui.h"

namespace boralmi {

// What a subclass sets: the window caption, the key of the session log and the
// number of option columns.
struct GameSettings {
  std::string caption;
  std::string session_name;
  int option_columns;
};

// Replaceable parts, for tests: the random source of the trials and where the
// session log goes. Left empty, the game uses its defaults.
struct GameServices {
  std::unique_ptr<RandomSource> random;
  std::optional<SessionLogger::Options> log;
};

class ChoiceGame {
 public:
  static inline const GameSettings kDefaults{"인지 훈련", "choice_game", 2};

  ChoiceGame(Media& media, const ScreenConfig& config, const GameSettings& settings = kDefaults,
             GameServices services = {});
  virtual ~ChoiceGame() = default;
  ChoiceGame(const ChoiceGame&) = delete;
  ChoiceGame& operator=(const ChoiceGame&) = delete;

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

  void start_level(int level_index);
  void _prepare_trial();
  void _layout(int option_count);
  void _handle_choice(int option_index);
  void _set_feedback(std::string_view message_key, Color color);
  void _advance_after_feedback();
  void _start_new_game();
  void _go_next_level();
  void _pointer_pressed(Point position);
  void _ensure_session_started();
  void _finish_session(std::string_view status);
  // Finishes a running session as "stopped" and retries rows the log still holds.
  void shut_down_session();

  // Question screen (desktop and browser build).
  void _draw_gameplay();
  void _draw_center_text(const Rect& rect, std::string_view text, const Font& font, int font_size,
                         int weight = 800);
  const Font& _sized_font(int pixel_size);
  // The size _draw_fitted_text draws `text` at within `rect`.
  int fitted_font_size(const Rect& rect, std::string_view text);
  void _draw_fitted_text(const Rect& rect, std::string_view text);
  void _reset_web_content_blocks();
  void _add_web_content_block(const Rect& rect, std::string_view text, std::vector<StyleField> style);
  std::vector<ContentBlock> _build_web_content_blocks() const;

  bool is_browser() const { return browser_; }
  int feedback_duration() const;

  const GameSettings settings;
  const ScreenConfig config;
  Media& media;
  Screen& screen;
  FontChain font_chain;
  LanguageManager language_manager;
  LevelManager level_manager;
  UIRenderer ui_renderer;
  GameState state = GameState::kMenu;
  int feedback_timer = 0;  // frames
  std::string feedback_text;
  Color feedback_color = colors::SUCCESS;
  std::vector<Rect> option_rects;
  int keyboard_focus_index = 0;
  std::map<int, std::unique_ptr<Font>> _font_cache;  // by pixel size; never emptied
  std::vector<std::string> summary_lines;
  int license_scroll_offset = 0;  // lines of 24 pixels, never negative
  int total_score = 0;
  int total_trials = 0;
  SessionLogger session_logger;
  bool session_active = false;
  std::vector<ContentBlock> _web_content_blocks;
  Rect board_rect;
  Rect prompt_rect;

 private:
  // The last fitted question: its size cannot change while its text and area stay.
  struct FittedText {
    Rect rect;
    std::string text;
    int size = 0;
  };

  bool browser_;
  std::optional<FittedText> fitted_;
};

}  // namespace boralmi
