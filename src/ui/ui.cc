#include "ui/ui.h"

#include <algorithm>

#include "shared/senior_helpers.h"

namespace boralmi {
namespace {

constexpr int kLineStep = 30;        // top bar lines, whatever the font's line size
constexpr int kGuideLineStep = 24;   // guide lines; neighbours may overlap
constexpr int kResultLineStep = 42;  // summary lines of the result screens

void draw_centered(Screen& screen, const Font& font, std::string_view text, Color color, int cx, int cy) {
  const auto image = font.render(text, color);
  const Rect at = Rect::centered_at(cx, cy, image->width(), image->height());
  screen.draw_image(*image, at.x, at.y);
}

void draw_top_left(Screen& screen, const Font& font, std::string_view text, Color color, int x, int y) {
  screen.draw_image(*font.render(text, color), x, y);
}

void draw_top_right(Screen& screen, const Font& font, std::string_view text, Color color, int right, int y) {
  const auto image = font.render(text, color);
  screen.draw_image(*image, right - image->width(), y);
}

}  // namespace

UIRenderer::UIRenderer(Screen& screen_, const LanguageManager& lang_, const ScreenConfig& config,
                       const FontLoader& load_font)
    : screen(screen_),
      lang(lang_),
      font_large(load_font(config.font_size_large)),
      font_medium(load_font(config.font_size_medium)),
      font_small(load_font(config.font_size_small)),
      width_(config.width),
      height_(config.height),
      load_font_(load_font) {}

const Font& UIRenderer::sized_font(int pixel_size) {
  auto& slot = sized_fonts_[pixel_size];
  if (!slot) slot = load_font_(pixel_size);
  return *slot;
}

void UIRenderer::draw_question(const Rect& rect, std::string_view text, const Font& font, int font_size,
                               int weight) {
  if (hooks_) return hooks_->draw_question(rect, text, font_size, weight);
  draw_wrapped_text(screen, text, font, colors::BLACK, rect);
}

void UIRenderer::draw_option(int index, const Rect& rect, std::string_view text) {
  draw_button(screen, rect, hooks_ ? std::string_view{} : text, *font_medium, colors::WHITE,
              colors::PANEL_BORDER, colors::BLACK);
  if (hooks_) hooks_->draw_option(index, rect, text, font_medium->pixel_size());
}

void UIRenderer::draw_menu() {
  if (hooks_) return hooks_->draw_menu();
  const int cx = width_ / 2;
  draw_centered(screen, *font_large, lang.get_title(), colors::BLACK, cx, 120);
  draw_centered(screen, *font_medium, lang.get_subtitle(), colors::DARK_GRAY, cx, 190);
  draw_centered(screen, *font_medium, lang.get_text("press_space"), colors::BLACK, cx, height_ - 170);
  draw_centered(screen, *font_small, lang.get_text("controls"), colors::DARK_GRAY, cx, height_ - 120);
  draw_centered(screen, *font_small, lang.get_text("press_i"), colors::DARK_GRAY, cx, height_ - 85);
  draw_centered(screen, *font_small, lang.get_text("press_r"), colors::DARK_GRAY, cx,
                height_ - 85 + font_small->line_size());
}

void UIRenderer::draw_top_bar(const std::vector<std::string>& left_lines,
                              const std::optional<std::string>& center_line,
                              const std::optional<std::vector<std::string>>& right_lines) {
  if (hooks_) return hooks_->draw_top_bar(left_lines, center_line, right_lines);
  draw_panel(screen, {20, 16, width_ - 40, 96}, colors::WHITE, colors::PANEL_BORDER, 18, 2);
  int y = 30;
  for (const std::string& line : left_lines) {
    draw_top_left(screen, *font_small, line, colors::BLACK, 40, y);
    y += kLineStep;
  }
  if (center_line && !center_line->empty()) {
    draw_centered(screen, *font_medium, *center_line, colors::HEADER, width_ / 2, 54);
  }
  if (right_lines) {
    y = 30;
    for (const std::string& line : *right_lines) {
      draw_top_right(screen, *font_small, line, colors::BLACK, width_ - 40, y);
      y += kLineStep;
    }
  }
}

void UIRenderer::draw_feedback(std::string_view text, Color color) {
  if (hooks_) return hooks_->draw_feedback(text, color);
  const auto image = font_medium->render(text, color);
  const Rect text_rect = Rect::centered_at(width_ / 2, height_ - 52, image->width(), image->height());
  draw_panel(screen, text_rect.inflated(36, 20), colors::WHITE, color, 14, 3);
  screen.draw_image(*image, text_rect.x, text_rect.y);
}

void UIRenderer::draw_level_complete(const std::vector<std::string>& summary_lines) {
  if (hooks_) return hooks_->draw_level_complete(summary_lines);
  draw_result({215, "complete", -80, -20, "next_level", 110}, summary_lines);
}

void UIRenderer::draw_game_complete(const std::vector<std::string>& summary_lines) {
  if (hooks_) return hooks_->draw_game_complete(summary_lines);
  draw_result({225, "all_complete", -70, -10, "menu", 115}, summary_lines);
}

void UIRenderer::draw_result(const ResultLayout& layout, const std::vector<std::string>& summary_lines) {
  const int cx = width_ / 2;
  const int cy = height_ / 2;
  screen.white_layer(layout.alpha);
  draw_centered(screen, *font_large, lang.get_text(layout.title_key), colors::SUCCESS, cx,
                cy + layout.title_dy);
  int y = cy + layout.first_line_dy;
  for (const std::string& line : summary_lines) {
    draw_centered(screen, *font_medium, line, colors::BLACK, cx, y);
    y += kResultLineStep;
  }
  draw_centered(screen, *font_small, lang.get_text(layout.hint_key), colors::DARK_GRAY, cx,
                cy + layout.hint_dy);
}

void UIRenderer::draw_license(int scroll_offset) {
  if (hooks_) return hooks_->draw_license(scroll_offset);
  draw_centered(screen, *font_large, lang.get_text("license_title"), colors::BLACK, width_ / 2, 54);
  int y = 110 - kGuideLineStep * scroll_offset;
  for (const std::string_view line : lang.get_license_lines()) {
    if (80 <= y && y <= height_ - 60) {
      draw_top_left(screen, *font_small, line.empty() ? std::string_view{" "} : line, colors::BLACK, 42, y);
    }
    y += kGuideLineStep;
  }
  draw_centered(screen, *font_small, lang.get_text("press_esc"), colors::DARK_GRAY, width_ / 2, height_ - 26);
}

}  // namespace boralmi
