#include "ui/ui.h"

#include <algorithm>

#include "shared/draw.h"
#include "shared/text_wrap.h"

namespace boralmi {
namespace {

// The top bar: its box, the margin of its side lines, the room kept between
// the sides and the middle, and the smallest size its lines shrink to.
constexpr int kBarTop = 16;
constexpr int kBarPadding = 4;  // above and below its lines
constexpr int kSideMargin = 40;
constexpr int kBarGap = 24;
constexpr int kMinBarTextSize = 16;

constexpr int kResultLineStep = 42;  // summary lines of the result screens

// The guide: where its first line stands, its margins, and the room kept
// above the bottom hint.
constexpr int kGuideTop = 110;
constexpr int kGuideMargin = 42;
constexpr int kGuideHintGap = 8;
constexpr std::string_view kListMark = "- ";

// A marked option: the room right of its word, between its sign and its word,
// and between its label and its sign.
constexpr int kMarkInset = 24;
constexpr int kMarkGap = 10;
constexpr int kLabelGap = 16;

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

std::string join_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

Rect bar_box(int width, int bar_height) { return {20, kBarTop, width - 40, bar_height}; }

// The top of the first of `count` lines `line` apart, centred in the bar's height.
int first_bar_line(size_t count, int line, int bar_height) {
  return kBarTop + (bar_height - static_cast<int>(count) * line) / 2;
}

}  // namespace

UIRenderer::UIRenderer(Screen& screen_, const LanguageManager& lang_, const ScreenConfig& config,
                       FontLoader load_font)
    : screen(screen_),
      lang(lang_),
      font_large(load_font(config.font_size_large)),
      font_medium(load_font(config.font_size_medium)),
      font_small(load_font(config.font_size_small)),
      width_(config.width),
      height_(config.height),
      bar_height_(top_bar_height(config.width, config.height)),
      font_size_medium_(config.font_size_medium),
      font_size_small_(config.font_size_small),
      load_font_(std::move(load_font)) {}

void UIRenderer::set_screen(const ScreenConfig& config) {
  font_large = load_font_(config.font_size_large);
  font_medium = load_font_(config.font_size_medium);
  font_small = load_font_(config.font_size_small);
  width_ = config.width;
  height_ = config.height;
  bar_height_ = top_bar_height(config.width, config.height);
  font_size_medium_ = config.font_size_medium;
  font_size_small_ = config.font_size_small;
}

const Font& UIRenderer::sized_font(int pixel_size) {
  for (const auto* font : {font_large.get(), font_medium.get(), font_small.get()}) {
    if (font->pixel_size() == pixel_size) return *font;
  }
  auto& slot = other_fonts_[pixel_size];
  if (!slot) slot = load_font_(pixel_size);
  return *slot;
}

int UIRenderer::widest(const std::vector<std::string>& lines, const Font& font) {
  int width = 0;
  for (const std::string& line : lines) width = std::max(width, font.measure(line));
  return width;
}

// --- the question and its options ---------------------------------------------

void UIRenderer::draw_question(const Rect& rect, std::string_view text, const Font& font, int font_size,
                               int weight) {
  if (hooks_) return hooks_->draw_question(rect, text, font_size, weight);
  draw_wrapped_text(screen, text, font, colors::BLACK, rect);
}

void UIRenderer::draw_option(int index, const Rect& rect, std::string_view text, const Font& font,
                             OptionMark mark) {
  if (mark == OptionMark::kNone) {
    draw_button(screen, rect, hooks_ ? std::string_view{} : text, font, colors::WHITE, colors::PANEL_BORDER,
                colors::BLACK);
    if (hooks_) hooks_->draw_option(index, rect, text, font.pixel_size(), mark, std::nullopt);
    return;
  }
  const bool right = mark == OptionMark::kRight;
  const Color color = right ? colors::SUCCESS : colors::ERROR;
  const int line = font.line_size();
  // From the right end: the word, then the sign in a square of three quarters of a line.
  const std::string word = lang.get_text(right ? "mark_right" : "mark_chosen");
  const int word_width = font.measure(word);
  const Rect word_rect{rect.right() - kMarkInset - word_width, rect.centery() - line / 2, word_width, line};
  const int side = line * 3 / 4;
  const Rect sign{word_rect.x - kMarkGap - side, rect.centery() - side / 2, side, side};
  // The label keeps the button's middle unless it would reach the sign; then
  // it takes the middle of the room left of the sign.
  Rect label_area = rect;
  if (rect.centerx() + font.measure(text) / 2 > sign.x - kLabelGap) {
    label_area = {rect.x, rect.y, sign.x - kLabelGap - rect.x, rect.height};
  }

  draw_panel(screen, rect, colors::WHITE, color, 18, 4);
  draw_mark(screen, right ? MarkShape::kCheck : MarkShape::kCross, sign, color);
  // The page gets some room either side of the word, so that it never wraps.
  const PlacedText placed{word_rect.inflated(2 * kMarkGap, 0), word, font.pixel_size(), 800, line, color};
  if (hooks_) return hooks_->draw_option(index, label_area, text, font.pixel_size(), mark, placed);
  draw_centered(screen, font, text, colors::BLACK, label_area.centerx(), rect.centery());
  draw_centered(screen, font, word, color, word_rect.centerx(), rect.centery());
}

// --- the fixed screens ------------------------------------------------------------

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

const Font& UIRenderer::side_font(size_t count) {
  int size = font_size_small_;
  while (size > kMinBarTextSize &&
         static_cast<int>(count) * sized_font(size).line_size() > bar_height_ - 2 * kBarPadding) {
    --size;
  }
  return sized_font(size);
}

void UIRenderer::draw_right_lines(const std::vector<std::string>& right_lines) {
  const Font& font = side_font(right_lines.size());
  int y = first_bar_line(right_lines.size(), font.line_size(), bar_height_);
  for (const std::string& line : right_lines) {
    draw_top_right(screen, font, line, colors::BLACK, width_ - kSideMargin, y);
    y += font.line_size();
  }
}

void UIRenderer::draw_top_bar(const std::vector<std::string>& left_lines,
                              const std::optional<std::string>& center_line,
                              const std::optional<std::vector<std::string>>& right_lines) {
  if (hooks_) return hooks_->draw_top_bar(left_lines, center_line, right_lines);
  const std::vector<std::string> right = right_lines.value_or(std::vector<std::string>{});
  const Font& side = side_font(std::max(left_lines.size(), right.size()));
  draw_panel(screen, bar_box(width_, bar_height_), colors::WHITE, colors::PANEL_BORDER, 18, 2);
  int y = first_bar_line(left_lines.size(), side.line_size(), bar_height_);
  for (const std::string& line : left_lines) {
    draw_top_left(screen, side, line, colors::BLACK, kSideMargin, y);
    y += side.line_size();
  }
  y = first_bar_line(right.size(), side.line_size(), bar_height_);
  for (const std::string& line : right) {
    draw_top_right(screen, side, line, colors::BLACK, width_ - kSideMargin, y);
    y += side.line_size();
  }
  if (!center_line || center_line->empty()) return;
  // The middle line keeps clear of the widest side, at the medium size or smaller.
  const int cx = width_ / 2;
  const int left_end = kSideMargin + widest(left_lines, side) + kBarGap;
  const int right_start = width_ - kSideMargin - widest(right, side) - kBarGap;
  const int room = 2 * std::min(cx - left_end, right_start - cx);
  int size = font_size_medium_;
  while (size > kMinBarTextSize && (sized_font(size).measure(*center_line) > room ||
                                    sized_font(size).line_size() > bar_height_ - 2 * kBarPadding)) {
    size -= 2;
  }
  draw_centered(screen, sized_font(size), *center_line, colors::HEADER, cx, kBarTop + bar_height_ / 2);
}

std::vector<PlacedText> UIRenderer::place_feedback(const Feedback& feedback, const Rect& area) {
  // The largest message size whose lines, with the hint's under them, fit the
  // area; the hint stays at the small size unless the message goes below it.
  int size = font_size_medium_;
  std::vector<std::string> message;
  std::vector<std::string> hint;
  int hint_size = 0;
  int height = 0;
  while (true) {
    hint_size = std::min(size, font_size_small_);
    message = wrap_text(feedback.message, sized_font(size), area.width);
    hint.clear();
    if (!feedback.hint.empty()) hint = wrap_text(feedback.hint, sized_font(hint_size), area.width);
    height = static_cast<int>(message.size()) * sized_font(size).line_size() +
             static_cast<int>(hint.size()) * sized_font(hint_size).line_size();
    if (height <= area.height || size - 2 < kMinBarTextSize) break;
    size -= 2;
  }
  const int line = sized_font(size).line_size();
  const int y = area.y + std::max(0, (area.height - height) / 2);
  const int message_height = static_cast<int>(message.size()) * line;
  std::vector<PlacedText> placed{
      {{area.x, y, area.width, message_height}, join_lines(message), size, 800, line, feedback.color}};
  if (!hint.empty()) {
    const int hint_line = sized_font(hint_size).line_size();
    placed.push_back({{area.x, y + message_height, area.width, static_cast<int>(hint.size()) * hint_line},
                      join_lines(hint),
                      hint_size,
                      400,
                      hint_line,
                      colors::DARK_GRAY});
  }
  return placed;
}

void UIRenderer::draw_feedback(const Feedback& feedback, const std::vector<std::string>& right_lines) {
  const int right_end =
      width_ - kSideMargin -
      (right_lines.empty() ? 0 : widest(right_lines, side_font(right_lines.size())) + kBarGap);
  const Rect area{kSideMargin, kBarTop + kBarPadding, right_end - kSideMargin, bar_height_ - 2 * kBarPadding};
  const std::vector<PlacedText> placed = place_feedback(feedback, area);
  if (hooks_) return hooks_->draw_feedback(feedback, right_lines, placed);
  draw_panel(screen, bar_box(width_, bar_height_), colors::WHITE, colors::PANEL_BORDER, 18, 2);
  draw_right_lines(right_lines);
  for (const PlacedText& text : placed) {
    const Font& font = sized_font(text.font_size);
    int y = text.rect.y;
    size_t start = 0;
    while (start <= text.text.size()) {
      const size_t end = std::min(text.text.find('\n', start), text.text.size());
      draw_centered(screen, font, std::string_view(text.text).substr(start, end - start), text.color,
                    text.rect.centerx(), y + text.line_height / 2);
      y += text.line_height;
      start = end + 1;
    }
  }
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
  const int title_y = cy + layout.title_dy;
  draw_centered(screen, *font_large, lang.get_text(layout.title_key), colors::SUCCESS, cx, title_y);
  // The title, the lines and the hint stand apart by their line sizes, and the
  // title and the hint by half a line more: at the layout's places where the
  // fonts leave that room, lower where they do not.
  const int line = font_medium->line_size();
  const int hint_line = font_small->line_size();
  int y = std::max(cy + layout.first_line_dy, title_y + (font_large->line_size() + line) / 2 + line / 2);
  int hint_y = cy + layout.hint_dy;
  for (const std::string& line_text : summary_lines) {
    draw_centered(screen, *font_medium, line_text, colors::BLACK, cx, y);
    hint_y = std::max(hint_y, y + (line + hint_line) / 2 + hint_line / 2);
    y += std::max(kResultLineStep, line);
  }
  draw_centered(screen, *font_small, lang.get_text(layout.hint_key), colors::DARK_GRAY, cx, hint_y);
}

// --- the guide --------------------------------------------------------------------

std::vector<UIRenderer::GuideRow> UIRenderer::guide_rows() {
  const int width = width_ - 2 * kGuideMargin;
  std::vector<GuideRow> rows;
  for (const std::string_view line : lang.get_license_lines()) {
    // A list item's further rows stand in by its mark, under its first word.
    const bool item = line.starts_with(kListMark);
    const int indent = item ? font_small->measure(kListMark) : 0;
    const std::vector<std::string> wrapped =
        wrap_text(item ? line.substr(kListMark.size()) : line, *font_small, width - indent);
    for (size_t i = 0; i < wrapped.size(); ++i) {
      if (i == 0) {
        rows.push_back({(item ? std::string(kListMark) : "") + wrapped[i], 0});
      } else {
        rows.push_back({wrapped[i], indent});
      }
    }
  }
  return rows;
}

int UIRenderer::guide_rows_shown() {
  const int line = font_small->line_size();
  const int bottom = height_ - 26 - (line + 1) / 2 - kGuideHintGap;  // above the hint
  return line > 0 ? std::max(1, (bottom - kGuideTop) / line) : 1;
}

int UIRenderer::max_license_scroll() {
  return std::max(0, static_cast<int>(guide_rows().size()) - guide_rows_shown());
}

void UIRenderer::draw_license(int scroll_offset) {
  if (hooks_) return hooks_->draw_license(scroll_offset);
  draw_centered(screen, *font_large, lang.get_text("license_title"), colors::BLACK, width_ / 2, 54);
  const std::vector<GuideRow> rows = guide_rows();
  const int first = std::clamp(scroll_offset, 0, max_license_scroll());
  const int last = std::min(static_cast<int>(rows.size()), first + guide_rows_shown());
  int y = kGuideTop;
  for (int i = first; i < last; ++i) {
    const GuideRow& row = rows[static_cast<size_t>(i)];
    draw_top_left(screen, *font_small, row.text.empty() ? std::string_view{" "} : row.text, colors::BLACK,
                  kGuideMargin + row.indent, y);
    y += font_small->line_size();
  }
  draw_centered(screen, *font_small, lang.get_text("press_esc"), colors::DARK_GRAY, width_ / 2, height_ - 26);
}

}  // namespace boralmi
