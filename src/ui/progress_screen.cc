// The progress screen: the title, then three panels. Across the top, the bars
// of the last games, each as tall as the share of its answers that were right,
// with that share over it and under it its day (and, where the month changes,
// its month) and how far the game went; a stopped game's bar is an outline
// with the word for "stopped" under it. As many games show as their labels
// leave room for. Below, on the left, the table of the recent games against
// the earlier ones (accuracy per question kind and the typical time for one
// question); on the right, the calendar of the last four weeks from Sunday,
// played days filled. Every figure is written as a number; nothing is told by
// colour alone. Sizes follow the configured screen and the small font's line
// size, so the screen fits from 1100 x 740 to 1440 x 900.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "shared/senior_helpers.h"
#include "ui/ui.h"

namespace boralmi {
namespace {

constexpr int kMargin = 24;       // screen edge to panels
constexpr int kPadding = 16;      // panel edge to its content
constexpr int kChartPadding = 8;  // panel edge to the first and the last bar
constexpr int kPanelGap = 16;     // between panels
constexpr int kRowGap = 6;        // between lines of text
constexpr int kColumnGap = 32;
constexpr int kTitleTop = 12;
constexpr int kHintFromBottom = 26;  // centre of the bottom hint, as on the guide
constexpr int kCellPadding = 10;     // around a calendar day's number
constexpr int kLineWidth = 2;        // axis and table rules
constexpr int kLabelGap = 12;        // at least, between the labels of neighbouring bars
constexpr int kFewestBars = 10;      // bars the labels shrink for, when there are as many games
constexpr int kMinLabelSize = 24;    // the smallest type the screens use

enum class Align { kLeft, kCenter, kRight };

// Draws `text` in one line with its top at `y`, anchored at `x` by `align`;
// returns its width.
int put(Screen& screen, const Font& font, std::string_view text, Color color, int x, int y,
        Align align = Align::kLeft) {
  const auto image = font.render(text, color);
  const int left = align == Align::kLeft     ? x
                   : align == Align::kCenter ? x - image->width() / 2
                                             : x - image->width();
  screen.draw_image(*image, left, y);
  return image->width();
}

void rule(Screen& screen, int left, int right, int y) {
  screen.fill_rounded_rect({left, y, right - left, kLineWidth}, colors::PANEL_BORDER, 0);
}

class ProgressPainter {
 public:
  ProgressPainter(Screen& screen, const ProgressView& view, int width, int height, const Font& large,
                  const Font& medium, const Font& small)
      : screen_(screen),
        view_(view),
        width_(width),
        height_(height),
        large_(large),
        medium_(medium),
        small_(small),
        row_(small.line_size() + kRowGap),
        cell_height_(small.line_size() + kCellPadding) {}

  // How the bars are labelled: the largest size, from the small font's down to
  // kMinLabelSize, at which the labels of kFewestBars games (or of all there
  // are) stand apart; at that size, as many of the last games as fit.
  struct Bars {
    int label_size = 0;
    int count = 0;
  };
  Bars bars(const std::function<const Font&(int)>& sized) const {
    const int wanted = std::min(kFewestBars, static_cast<int>(view_.games.size()));
    for (int size = small_.pixel_size();; --size) {
      const int count = bars_fitting(sized(size));
      if (count >= wanted || size <= kMinLabelSize) return {size, count};
    }
  }

  void draw(const Font& label, int bar_count) {
    const int title_height = large_.line_size();
    put(screen_, large_, view_.title, colors::BLACK, width_ / 2, kTitleTop, Align::kCenter);
    if (!view_.damaged.empty()) {
      put(screen_, small_, view_.damaged, colors::DARK_GRAY, width_ - kMargin,
          kTitleTop + (title_height - small_.line_size()) / 2, Align::kRight);
    }
    const int hint_top = height_ - kHintFromBottom - small_.line_size() / 2;
    put(screen_, small_, view_.back_hint, colors::DARK_GRAY, width_ / 2, hint_top, Align::kCenter);

    const Rect area{kMargin, kTitleTop + title_height + 8, width_ - 2 * kMargin,
                    hint_top - 10 - (kTitleTop + title_height + 8)};
    if (view_.empty()) {
      draw_panel(screen_, area, colors::WHITE, colors::PANEL_BORDER, 18);
      draw_wrapped_text(screen_, view_.empty_note, medium_, colors::BLACK, area.inflated(-80, -40));
      return;
    }
    const int calendar_w = calendar_width();
    const TableLayout layout = table_layout(area.width - calendar_w - kPanelGap);
    const int lower_height = std::max(table_height(layout), calendar_height());
    const Rect scores{area.x, area.y, area.width, area.height - lower_height - kPanelGap};
    const Rect table{area.x, scores.bottom() + kPanelGap, area.width - calendar_w - kPanelGap, lower_height};
    const Rect calendar{table.right() + kPanelGap, table.y, calendar_w, lower_height};
    draw_scores(scores, label, bar_count);
    draw_table(table, layout);
    draw_calendar(calendar);
  }

 private:
  int chart_width() const { return width_ - 2 * kMargin - 2 * kChartPadding; }
  // The table's first column: as wide as the kinds' labels, or as the time's
  // label where the two figure columns leave room; the time's label wraps to it.
  struct TableLayout {
    int label_width = 0;
    std::vector<std::string> time_label;
  };
  TableLayout table_layout(int table_width) const {
    int kinds_width = 0;
    for (const auto& row : view_.kinds) kinds_width = std::max(kinds_width, small_.measure(row.label));
    int figure_width = std::max(small_.measure(view_.recent_heading), small_.measure(view_.earlier_heading));
    for (const auto& row : view_.kinds) {
      figure_width = std::max({figure_width, small_.measure(row.recent), small_.measure(row.earlier)});
    }
    const int room = table_width - 2 * kPadding - kColumnGap - 2 * (figure_width + kColumnGap);
    const int label_width = std::max(kinds_width, std::min(small_.measure(view_.answer_time.label), room));
    return {label_width, wrap_text(view_.answer_time.label, small_, label_width)};
  }
  int table_height(const TableLayout& layout) const {
    const int lines = 2 + static_cast<int>(view_.kinds.size() + layout.time_label.size());
    return 2 * kPadding + row_ * lines + kRowGap;
  }
  int calendar_rows() const { return (static_cast<int>(view_.days.size()) + 6) / 7; }
  int calendar_height() const { return 2 * kPadding + 2 * row_ + calendar_rows() * (cell_height_ + kRowGap); }
  int cell_width() const { return small_.measure("30") + 2 * kCellPadding; }
  int calendar_width() const {
    const int cells = 7 * cell_width() + 6 * kRowGap * 2;
    return 2 * kPadding + std::max(cells, small_.measure(view_.days_heading));
  }

  // Bars whose labels, the widest of them and a gap, share the chart's width.
  int bars_fitting(const Font& label) const {
    int widest = 1;
    for (const ProgressView::Game& game : view_.games) {
      widest = std::max({widest, label.measure(game.share), label.measure(game.reached),
                         label.measure(game.day), game.stopped ? label.measure(view_.stopped_label) : 0});
    }
    return std::clamp(chart_width() / (widest + kLabelGap), 1, PROGRESS_SCORE_GAMES);
  }

  void draw_scores(const Rect& panel, const Font& label, int bar_count) {
    draw_panel(screen_, panel, colors::WHITE, colors::PANEL_BORDER, 18);
    put(screen_, small_, view_.scores_heading, colors::BLACK, panel.x + kPadding, panel.y + kPadding);
    const int left = panel.x + kChartPadding;
    const int line = label.line_size();
    const int slot = chart_width() / bar_count;
    const int bar_width = std::clamp(slot * 3 / 5, 8, 3 * line);
    // From the bottom: the months, the word for "stopped", how far each game
    // went, the days, the axis.
    const int months_top = panel.bottom() - kPadding - line;
    const int stopped_top = months_top - line;
    const int reached_top = stopped_top - line;
    const int days_top = reached_top - line;
    const int axis = days_top - 4;
    const int tallest = axis - (panel.y + kPadding + row_ + line);
    rule(screen_, left, left + slot * bar_count, axis);
    const size_t shown = std::min(view_.games.size(), static_cast<size_t>(bar_count));
    const size_t first = view_.games.size() - shown;
    int month_free_from = left;  // where the next month label may start
    for (size_t i = first; i < view_.games.size(); ++i) {
      const ProgressView::Game& game = view_.games[i];
      const int slot_left = left + static_cast<int>(i - first) * slot;
      const int cx = slot_left + slot / 2;
      const int min_height = game.stopped ? 6 : 3;
      const int height = std::max(min_height, tallest * std::clamp(game.percent, 0, 100) / 100);
      const Rect bar{cx - bar_width / 2, axis - height, bar_width, height};
      if (game.stopped) {
        screen_.fill_rounded_rect(bar, colors::WHITE, 3);
        screen_.outline_rounded_rect(bar, colors::DARK_GRAY, 3, 3);
        put(screen_, label, view_.stopped_label, colors::BLACK, cx, stopped_top, Align::kCenter);
      } else {
        screen_.fill_rounded_rect(bar, colors::SUCCESS, 3);
      }
      put(screen_, label, game.share, colors::BLACK, cx, bar.y - line - 2, Align::kCenter);
      put(screen_, label, game.day, colors::BLACK, cx, days_top, Align::kCenter);
      put(screen_, label, game.reached, colors::BLACK, cx, reached_top, Align::kCenter);
      if ((i == first || game.month != view_.games[i - 1].month) && slot_left >= month_free_from) {
        month_free_from =
            slot_left + put(screen_, label, game.month, colors::DARK_GRAY, slot_left, months_top) + 8;
      }
    }
  }

  void draw_table(const Rect& panel, const TableLayout& layout) {
    draw_panel(screen_, panel, colors::WHITE, colors::PANEL_BORDER, 18);
    const int left = panel.x + kPadding;
    const int right = panel.right() - kPadding;
    int y = panel.y + kPadding;
    put(screen_, small_, view_.kinds_heading, colors::BLACK, left, y);
    y += row_;

    // The two figure columns share what the labels leave, each centred in its half.
    const int figures_left = left + layout.label_width + kColumnGap;
    const int recent_x = figures_left + (right - figures_left) / 4;
    const int earlier_x = figures_left + (right - figures_left) * 3 / 4;
    const auto put_row = [&](const ProgressView::Row& row, Color label_color, Color figure_color) {
      if (!row.label.empty()) put(screen_, small_, row.label, label_color, left, y);
      put(screen_, small_, row.recent, figure_color, recent_x, y, Align::kCenter);
      put(screen_, small_, row.earlier, figure_color, earlier_x, y, Align::kCenter);
      y += row_;
    };
    // The panel's heading names the first column already.
    put_row({"", view_.recent_heading, view_.earlier_heading}, colors::DARK_GRAY, colors::DARK_GRAY);
    rule(screen_, left, right, y - kRowGap / 2 - kLineWidth / 2);
    for (const auto& row : view_.kinds) put_row(row, colors::BLACK, colors::BLACK);
    y += kRowGap;
    rule(screen_, left, right, y - kRowGap - kLineWidth / 2);
    // The time's label in its lines, its figures beside the first.
    const int time_top = y;
    put_row({"", view_.answer_time.recent, view_.answer_time.earlier}, colors::BLACK, colors::BLACK);
    y = time_top;
    for (const std::string& line : layout.time_label) {
      put(screen_, small_, line, colors::BLACK, left, y);
      y += row_;
    }
  }

  void draw_calendar(const Rect& panel) {
    draw_panel(screen_, panel, colors::WHITE, colors::PANEL_BORDER, 18);
    const int left = panel.x + kPadding;
    int y = panel.y + kPadding;
    put(screen_, small_, view_.days_heading, colors::BLACK, left, y);
    y += row_;
    const int cell_w = cell_width();
    const int step = (panel.width - 2 * kPadding - cell_w) / 6;
    const auto column_x = [&](size_t column) { return left + cell_w / 2 + static_cast<int>(column) * step; };
    for (size_t c = 0; c < 7 && c < view_.days.size(); ++c) {
      put(screen_, small_, view_.days[c].weekday, colors::DARK_GRAY, column_x(c), y, Align::kCenter);
    }
    y += row_;
    for (size_t i = 0; i < view_.days.size(); ++i) {
      const ProgressView::Day& day = view_.days[i];
      const int top = y + static_cast<int>(i / 7) * (cell_height_ + kRowGap);
      const Rect cell{column_x(i % 7) - cell_w / 2, top, cell_w, cell_height_};
      if (day.today) screen_.outline_rounded_rect(cell.inflated(8, 8), colors::ACCENT, 10, 3);
      if (day.games > 0) {
        screen_.fill_rounded_rect(cell, colors::SUCCESS, 8);
      } else {
        draw_panel(screen_, cell, colors::WHITE, colors::PANEL_BORDER, 8, 2);
      }
      put(screen_, small_, day.day, day.games > 0 ? colors::WHITE : colors::BLACK, cell.centerx(),
          top + kCellPadding / 2, Align::kCenter);
    }
  }

  Screen& screen_;
  const ProgressView& view_;
  int width_;
  int height_;
  const Font& large_;
  const Font& medium_;
  const Font& small_;
  int row_;          // one line of small text and the gap after it
  int cell_height_;  // a calendar day
};

}  // namespace

void UIRenderer::draw_progress(const ProgressView& view, bool move_offered) {
  if (hooks_) return hooks_->draw_progress(view, move_offered);
  ProgressPainter painter(screen, view, width_, height_, *font_large, *font_medium, *font_small);
  const auto bars = painter.bars([this](int size) -> const Font& { return sized_font(size); });
  painter.draw(sized_font(bars.label_size), bars.count);
  if (move_offered) {
    draw_button(screen, move_game_button(), lang.get_text("move_game"), *font_small, colors::WHITE,
                colors::DARK_GRAY, colors::BLACK);
  }
}

}  // namespace boralmi
