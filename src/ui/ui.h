// The renderer of the fixed screens: start menu, top bar, feedback toast,
// level and game results, and the guide. Geometry is in logical pixels of the
// configured screen size, not the window's current size.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/constants.h"
#include "content/language.h"
#include "platform/geometry.h"
#include "platform/media.h"
#include "ui/progress_view.h"

namespace boralmi {

// Opens the interface font at a pixel size; never gives nullptr.
using FontLoader = std::function<std::unique_ptr<Font>(int pixel_size)>;

// Where the renderer's texts go instead of the screen once set (the browser
// build's host page shows every text). The seven screen operations then draw
// nothing at all, the question draws nothing, and an option keeps its frame on
// the screen while its label goes to draw_option.
class RendererHooks {
 public:
  virtual ~RendererHooks() = default;
  // The question's text in `rect`, at the size the controller fitted to it.
  virtual void draw_question(const Rect& rect, std::string_view text, int font_size, int weight) = 0;
  // The label of option `index` (0-based, in option order) on its button `rect`.
  virtual void draw_option(int index, const Rect& rect, std::string_view text, int font_size) = 0;
  virtual void draw_menu() = 0;
  virtual void draw_top_bar(const std::vector<std::string>& left_lines,
                            const std::optional<std::string>& center_line,
                            const std::optional<std::vector<std::string>>& right_lines) = 0;
  virtual void draw_feedback(std::string_view text, Color color) = 0;
  virtual void draw_level_complete(const std::vector<std::string>& summary_lines) = 0;
  virtual void draw_game_complete(const std::vector<std::string>& summary_lines) = 0;
  virtual void draw_license(int scroll_offset) = 0;
  virtual void draw_progress(const ProgressView& view) = 0;
};

// Draws onto `screen` and never presents; every call renders its texts anew.
class UIRenderer {
 public:
  // Loads the large, medium and small fonts, in that order.
  UIRenderer(Screen& screen, const LanguageManager& lang, const ScreenConfig& config,
             const FontLoader& load_font);

  // The question wrapped in `rect` in `font`, lines centred; `font_size` and
  // `weight` are what the hooks receive.
  void draw_question(const Rect& rect, std::string_view text, const Font& font, int font_size, int weight);
  // Option `index`: a white button with its text in the medium font.
  void draw_option(int index, const Rect& rect, std::string_view text);

  void draw_menu();
  // Left lines top-left, the centre line (when present and not empty) in the
  // middle, right lines top-right, on a white header box; lines 30 pixels apart.
  void draw_top_bar(const std::vector<std::string>& left_lines,
                    const std::optional<std::string>& center_line = std::nullopt,
                    const std::optional<std::vector<std::string>>& right_lines = std::nullopt);
  // A one-line toast near the bottom, its box as wide as the text.
  void draw_feedback(std::string_view text, Color color);
  void draw_level_complete(const std::vector<std::string>& summary_lines);
  void draw_game_complete(const std::vector<std::string>& summary_lines);
  // The guide; `scroll_offset` counts lines of 24 pixels scrolled up.
  void draw_license(int scroll_offset = 0);
  // The past games: score bars, the recent games against the earlier ones, and
  // the days played (progress_screen.cc).
  void draw_progress(const ProgressView& view);

  // From now on the texts go to `hooks` (see RendererHooks); nullptr restores drawing.
  void set_hooks(std::unique_ptr<RendererHooks> hooks) { hooks_ = std::move(hooks); }
  RendererHooks* hooks() const { return hooks_.get(); }

  Screen& screen;               // owned by the controller
  const LanguageManager& lang;  // owned by the controller
  std::unique_ptr<Font> font_large;
  std::unique_ptr<Font> font_medium;  // also draws the option buttons
  std::unique_ptr<Font> font_small;

 private:
  // One of the two result screens, which differ only in these numbers.
  struct ResultLayout {
    uint8_t alpha;
    std::string_view title_key;
    int title_dy;
    int first_line_dy;
    std::string_view hint_key;
    int hint_dy;
  };
  void draw_result(const ResultLayout& layout, const std::vector<std::string>& summary_lines);
  // The interface font at another pixel size, loaded at its first use and kept.
  const Font& sized_font(int pixel_size);

  int width_;   // configured logical screen width
  int height_;  // configured logical screen height
  FontLoader load_font_;
  std::map<int, std::unique_ptr<Font>> sized_fonts_;
  std::unique_ptr<RendererHooks> hooks_;
};

}  // namespace boralmi
