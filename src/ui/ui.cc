#include "ui/ui.h"

#include <algorithm>

#include "shared/keyboard_nav.h"
#include "shared/senior_helpers.h"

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

// The buttons of the fixed screens: their height, the room around their labels
// and between them, and the top bar's stop button's room from the bar's edge.
constexpr int kButtonHeight = 100;
constexpr int kMainButtonHeight = 132;  // the menu's start button
constexpr int kButtonPadding = 48;      // either side of a label
constexpr int kButtonGap = 28;
constexpr int kMinButtonWidth = 280;
constexpr int kMenuTop = 250;        // the menu's buttons (or the player's name) under the subtitle
constexpr int kMenuPlayerLine = 80;  // the player's name above the menu's buttons
constexpr int kStopInset = 8;
constexpr int kStopPadding = 24;
constexpr int kStopMaxHeight = 96;

// The level result's buttons stand this far below the middle of the screen,
// its hint under them.
// The stop question's panel: its widest, its padding and the room above its buttons.
constexpr int kQuestionMaxWidth = 960;
constexpr int kQuestionPadding = 48;
constexpr int kQuestionGap = 40;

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

// The point given is the middle of the text, not its top, so callers that step down from a top
// edge add half a line first. The text is rendered before it is placed because its size comes from
// the image.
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

// The text key of each button's label.
std::string_view button_text_key(ScreenButton button) {
  switch (button) {
    case ScreenButton::kStart:
      return "page_start";
    case ScreenButton::kGuide:
      return "guide_button";
    case ScreenButton::kProgress:
      return "progress_title";
    case ScreenButton::kNext:
      return "dialog_next";
    case ScreenButton::kMenu:
      return "dialog_menu";
    case ScreenButton::kKeepPlaying:
      return "keep_playing";
    case ScreenButton::kStopGame:
      return "stop_game";
    case ScreenButton::kReading:
      return "reading";
    case ScreenButton::kOtherPlayer:
      return "other_player";
    case ScreenButton::kPlayer:
      return "";  // the player's name
    case ScreenButton::kAddPlayer:
      return "add_player";
    case ScreenButton::kSavePlayer:
      return "save_player";
    case ScreenButton::kSaveChanges:
      return "save_changes";
    case ScreenButton::kEditPlayer:
      return "edit_player";
    case ScreenButton::kRemovePlayer:
      return "remove_player";
    case ScreenButton::kMoveGame:
      return "move_game";
    case ScreenButton::kConfirmMove:
      return "move_confirm";
    case ScreenButton::kCancel:
      return "cancel";
    case ScreenButton::kJoinCentre:
      return "centre_join";
    case ScreenButton::kStartFirst:
      return "start_first";
    case ScreenButton::kLevelOrder:
      return "levels_fixed";  // the longer of the two; the form's own shows (labelled_form_buttons)
  }
  return "";
}

// The break goes before a line and not after the last one, so the text does not end in an empty
// row. draw_feedback splits at these same breaks.
std::string join_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

// The top of the first of `count` lines `line` apart, centred in the bar's height.
int first_bar_line(size_t count, int line, int bar_height) {
  // With a bar 100 high and two lines of 40, the first starts at 16 + (100 - 80) / 2 = 26. Lines
  // taller than the bar together start above its top, which is why side_font shrinks them first.
  return kBarTop + (bar_height - static_cast<int>(count) * line) / 2;
}

}  // namespace

Rect top_bar_box(int width, int bar_height) { return {20, kBarTop, width - 40, bar_height}; }

int top_bar_lines_end(int stop_x) { return stop_x - kBarGap; }

UIRenderer::UIRenderer(Screen& screen_, const LanguageManager& lang_, const ScreenConfig& config,
                       FontLoader load_font)
    : screen(screen_),
      lang(lang_),
      font_large(&load_font(config.font_size_large)),
      font_medium(&load_font(config.font_size_medium)),
      font_small(&load_font(config.font_size_small)),
      width_(config.width),
      height_(config.height),
      bar_height_(top_bar_height(config.width, config.height)),
      font_size_medium_(config.font_size_medium),
      font_size_small_(config.font_size_small),
      load_font_(std::move(load_font)) {}

void UIRenderer::set_screen(const ScreenConfig& config) {
  font_large = &load_font_(config.font_size_large);
  font_medium = &load_font_(config.font_size_medium);
  font_small = &load_font_(config.font_size_small);
  width_ = config.width;
  height_ = config.height;
  bar_height_ = top_bar_height(config.width, config.height);
  font_size_medium_ = config.font_size_medium;
  font_size_small_ = config.font_size_small;
  guide_rows_.reset();
}

const Font& UIRenderer::sized_font(int pixel_size) { return load_font_(pixel_size); }

// An empty list gives 0, so a side of the bar without lines takes no width.
int UIRenderer::widest(const std::vector<std::string>& lines, const Font& font) {
  int width = 0;
  for (const std::string& line : lines) width = std::max(width, font.measure(line));
  return width;
}

// --- the question and its options ---------------------------------------------

void UIRenderer::draw_question(const Rect& rect, std::string_view text, const Font& font, int font_size,
                               int weight) {
  // The weight is of use only to the hooks; the text drawn here looks as the given font makes it.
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
  const Rect word_rect =
      Rect::mid_left_at(rect.right() - kMarkInset - word_width, rect.centery(), word_width, line);
  const int side = line * 3 / 4;
  const Rect sign = Rect::mid_left_at(word_rect.x - kMarkGap - side, rect.centery(), side, side);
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

// --- buttons ----------------------------------------------------------------------

void UIRenderer::draw_buttons(const std::vector<LabelledButton>& buttons, int focus, int marked,
                              std::string_view mark_word, bool reading_on) {
  for (size_t i = 0; i < buttons.size(); ++i) {
    const PlacedButton& b = buttons[i].placed;
    const Font& font = b.button == ScreenButton::kStart ? *font_large : *font_medium;
    const std::string& label = buttons[i].label;
    if (b.button == ScreenButton::kReading) {
      draw_reading_switch(b.rect, reading_on);
    } else if (static_cast<int>(i) == marked) {
      // The word in the small font at the right end, the check before it,
      // the label in the middle of the room left of them.
      const int word_width = font_small->measure(mark_word);
      const int side = font_small->line_size() * 3 / 4;
      const Rect sign{b.rect.right() - kMarkInset - word_width - kMarkGap - side, b.rect.centery() - side / 2,
                      side, side};
      draw_panel(screen, b.rect, colors::WHITE, colors::SUCCESS, 18, 4);
      draw_mark(screen, MarkShape::kCheck, sign, colors::SUCCESS);
      draw_centered(screen, *font_small, mark_word, colors::SUCCESS,
                    b.rect.right() - kMarkInset - word_width / 2, b.rect.centery());
      const Rect label_area{b.rect.x, b.rect.y, sign.x - kLabelGap - b.rect.x, b.rect.height};
      draw_centered(screen, font, label, colors::BLACK, label_area.centerx(), b.rect.centery());
    } else if (i == 0) {
      draw_button(screen, b.rect, label, font, colors::SUCCESS, colors::SUCCESS, colors::WHITE);
    } else {
      draw_button(screen, b.rect, label, font, colors::WHITE, colors::DARK_GRAY, colors::BLACK);
    }
  }
  if (focus >= 0 && focus < static_cast<int>(buttons.size())) {
    draw_rect_focus(screen, buttons[static_cast<size_t>(focus)].placed.rect, colors::ACCENT);
  }
}

void UIRenderer::draw_reading_switch(const Rect& rect, bool on) {
  const Color color = on ? colors::SUCCESS : colors::DARK_GRAY;
  draw_panel(screen, rect, colors::WHITE, color, 18, on ? 5 : 3);
  // "읽어 주기:" and the state's word on a pill after it, green when on and
  // grey when off, centred together on the button, in the largest size up to
  // the medium one that fits its width.
  const std::string name = lang.get_text("reading") + ":";
  const std::string state = lang.get_text(on ? "switch_on" : "switch_off");
  const int room = rect.width - 2 * kButtonPadding / 3;
  const auto pad_of = [](int size) { return size / 3; };
  const auto width_at = [&](int size) {
    const Font& font = sized_font(size);
    return font.measure(name) + 3 * pad_of(size) + font.measure(state);
  };
  int size = std::min(font_size_medium_, font_size_medium_ * room / std::max(1, width_at(font_size_medium_)));
  while (size > font_size_small_ && width_at(size) > room) --size;
  size = std::max(size, font_size_small_);
  const Font& font = sized_font(size);
  const int pad = pad_of(size);
  const auto name_image = font.render(name, colors::BLACK);
  const auto state_image = font.render(state, on ? colors::WHITE : colors::BLACK);
  const int x = rect.centerx() - width_at(size) / 2;
  const int y = rect.centery();
  screen.draw_image(*name_image, x, y - name_image->height() / 2);
  const Rect pill{x + name_image->width() + pad, y - font.line_size() / 2 - pad / 2,
                  state_image->width() + 2 * pad, font.line_size() + pad};
  draw_panel(screen, pill, on ? colors::SUCCESS : colors::LIGHT_GRAY, color, pill.height / 2, 2);
  screen.draw_image(*state_image, pill.x + pad, y - state_image->height() / 2);
}

// A row of `kinds` centred on `cx` from `top`, each as wide as its label needs.
std::vector<PlacedButton> UIRenderer::button_row(const std::vector<ScreenButton>& kinds, int cx, int top) {
  std::vector<int> widths;
  int total = 0;
  for (const ScreenButton kind : kinds) {
    // The width is measured with the medium font, which draw_buttons uses for everything but the
    // start button.
    widths.push_back(
        std::max(kMinButtonWidth, font_medium->measure(button_label({kind, {}})) + 2 * kButtonPadding));
    // The total is still 0 at the first button, so a gap is counted only between buttons.
    total += widths.back() + (total > 0 ? kButtonGap : 0);
  }
  std::vector<PlacedButton> row;
  int x = cx - total / 2;
  size_t i = 0;
  for (const ScreenButton kind : kinds) {
    row.push_back({kind, {x, top, widths[i], kButtonHeight}});
    x += widths[i++] + kButtonGap;
  }
  return row;
}

std::string UIRenderer::button_label(const PlacedButton& placed,
                                     const std::vector<std::string>& names) const {
  if (placed.button == ScreenButton::kPlayer) {
    return placed.index >= 0 && placed.index < static_cast<int>(names.size())
               ? names[static_cast<size_t>(placed.index)]
               : std::string();
  }
  return lang.get_text(button_text_key(placed.button));
}

std::vector<LabelledButton> UIRenderer::labelled(const std::vector<PlacedButton>& buttons,
                                                 const std::vector<std::string>& names) const {
  std::vector<LabelledButton> out;
  for (const PlacedButton& b : buttons) out.push_back({b, button_label(b, names)});
  return out;
}

// --- the fixed screens ------------------------------------------------------------

std::vector<PlacedButton> UIRenderer::menu_buttons(const MenuView& view) { return menu_layout(view).buttons; }

UIRenderer::MenuLayout UIRenderer::menu_layout(const MenuView& view) {
  // The start button the largest, the others under it, the whole in the
  // middle of the room under the subtitle (and the player's name).
  const int top = view.player_line.empty() ? kMenuTop : kMenuTop + kMenuPlayerLine;
  constexpr int kBottomMargin = 40;
  const int main_width = std::min(640, width_ - 160);
  std::vector<ScreenButton> below = {ScreenButton::kGuide, ScreenButton::kProgress};
  if (view.players) below.push_back(ScreenButton::kOtherPlayer);
  // The switch's place is the last, with the switch in it or not.
  const bool place = view.reading != ReadingSwitch::kNone;
  const size_t places = below.size() + (place ? 1 : 0);
  // Three or four below the start button go two by two (the odd one in the
  // middle), so that the menu keeps its size.
  const int columns = places > 2 ? 2 : 1;
  const int rows = (static_cast<int>(places) + columns - 1) / columns;
  const int width = columns == 1 ? std::min(520, main_width) : (main_width - kButtonGap) / 2;
  const int column = kMainButtonHeight + rows * (kButtonHeight + kButtonGap);
  int y = top + std::max(0, (height_ - kBottomMargin - top - column) / 2);
  MenuLayout layout;
  const int left = (width_ - main_width) / 2;
  if (view.from_first) {
    // "1단계부터 하기" beside the start button, in a row wider than the others,
    // so that the menu keeps its height on the lowest screen.
    const int row = std::min(960, width_ - 160);
    const int half = (row - kButtonGap) / 2;
    const int row_left = (width_ - row) / 2;
    layout.buttons.push_back({ScreenButton::kStart, {row_left, y, half, kMainButtonHeight}});
    layout.buttons.push_back(
        {ScreenButton::kStartFirst, {row_left + half + kButtonGap, y, half, kMainButtonHeight}});
  } else {
    layout.buttons.push_back({ScreenButton::kStart, {left, y, main_width, kMainButtonHeight}});
  }
  y += kMainButtonHeight + kButtonGap;
  for (size_t i = 0; i < places; ++i) {
    const int col = static_cast<int>(i) % columns;
    const bool alone = col == 0 && i + 1 == places;
    const int x = columns == 1 || alone ? (width_ - width) / 2 : left + col * (width + kButtonGap);
    const Rect rect{x, y, width, kButtonHeight};
    if (i < below.size()) {
      layout.buttons.push_back({below[i], rect});
    } else {
      layout.reading_place = rect;
      if (view.reading == ReadingSwitch::kOff || view.reading == ReadingSwitch::kOn) {
        layout.buttons.push_back({ScreenButton::kReading, rect});
      }
    }
    if (col == columns - 1) y += kButtonHeight + kButtonGap;
  }
  return layout;
}

void UIRenderer::draw_menu(const MenuView& view, int focus) {
  if (hooks_) return hooks_->draw_menu(view);
  const int cx = width_ / 2;
  draw_centered(screen, *font_large, lang.get_title(), colors::BLACK, cx, 120);
  // Where a game of the adaptive order starts stands in the subtitle's place,
  // said before the press; the menu keeps its height.
  if (view.start_line.empty()) {
    draw_centered(screen, *font_medium, lang.get_subtitle(), colors::DARK_GRAY, cx, 190);
  } else {
    draw_centered(screen, *font_medium, view.start_line, colors::BLACK, cx, 190);
  }
  if (!view.player_line.empty()) {
    draw_centered(screen, *font_large, view.player_line, colors::BLACK, cx, kMenuTop + kMenuPlayerLine / 2);
  }
  const MenuLayout layout = menu_layout(view);
  draw_buttons(labelled(layout.buttons), focus, -1, {}, view.reading == ReadingSwitch::kOn);
  if (view.reading == ReadingSwitch::kStopped && layout.reading_place) {
    // In the switch's place, in the largest size up to the small one whose lines fit it.
    const std::string text = lang.get_text("reading_stopped");
    const Rect place = *layout.reading_place;
    int size = font_size_small_;
    const auto height_at = [&](int s) {
      const Font& font = sized_font(s);
      return static_cast<int>(wrap_text(text, font, place.width).size()) * font.line_size();
    };
    while (size > kMinBarTextSize && height_at(size) > place.height) --size;
    draw_wrapped_text(screen, text, sized_font(size), colors::DARK_GRAY, place, 0);
  }
}

// --- the players ------------------------------------------------------------------

std::vector<PlacedButton> UIRenderer::player_buttons(const PlayersView& view) {
  constexpr int kTop = 180;
  constexpr int kBottomMargin = 40;
  constexpr int kMinHeight = 64;
  const int foot_top = height_ - kBottomMargin - kButtonHeight;
  const int room = foot_top - kButtonGap - kTop;
  const int count = static_cast<int>(view.names.size());
  // As few columns as hold every name at a touch's height, at most three.
  int columns = 1;
  auto rows_of = [&](int cols) { return std::max(1, (count + cols - 1) / cols); };
  while (columns < 3 && rows_of(columns) * (kMinHeight + kButtonGap) - kButtonGap > room &&
         columns * kMinButtonWidth + (columns + 1) * kButtonGap < width_) {
    ++columns;
  }
  const int rows = rows_of(columns);
  const int height = std::clamp((room + kButtonGap) / rows - kButtonGap, kMinHeight, kButtonHeight);
  const int width = std::min(520, (width_ - 2 * kSideMargin - (columns - 1) * kButtonGap) / columns);
  const int total = columns * width + (columns - 1) * kButtonGap;
  const int used = rows * (height + kButtonGap) - kButtonGap;
  const int top = kTop + std::max(0, (room - used) / 2);
  std::vector<PlacedButton> buttons;
  for (int i = 0; i < count; ++i) {
    // Down each column, then on to the next.
    const Rect rect{(width_ - total) / 2 + (i / rows) * (width + kButtonGap),
                    top + (i % rows) * (height + kButtonGap), width, height};
    if (rect.bottom() > foot_top - kButtonGap / 2) continue;  // more players than the screen holds
    buttons.push_back({ScreenButton::kPlayer, rect, i});
  }
  for (PlacedButton& b : button_row(view.foot, width_ / 2, foot_top)) buttons.push_back(b);
  return buttons;
}

void UIRenderer::draw_players(const PlayersView& view, int focus) {
  const std::vector<PlacedButton> buttons = player_buttons(view);
  int marked = -1;
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (buttons[i].button == ScreenButton::kPlayer && buttons[i].index == view.current)
      marked = static_cast<int>(i);
  }
  if (hooks_) {
    return hooks_->draw_button_screen(
        {.title = view.title,
         .lines = view.notice.empty() ? std::vector<std::string>{} : std::vector{view.notice},
         .buttons = labelled(buttons, view.names),
         .focus = focus,
         .current = marked});
  }
  draw_centered(screen, *font_large, view.title, colors::BLACK, width_ / 2, 90);
  if (!view.notice.empty()) {
    draw_centered(screen, *font_small, view.notice, colors::DARK_GRAY, width_ / 2, 150);
  }
  draw_buttons(labelled(buttons, view.names), focus, marked, lang.get_text("player_now"));
}

Rect UIRenderer::player_field(int field) const {
  // Each field under its label, the order of levels under them, all above the
  // form's message, its hint and its buttons on the lowest screen (740).
  constexpr int kTop = 190;
  constexpr int kHeight = 76;
  const int width = std::min(640, width_ - 2 * kSideMargin);
  const int label = font_medium->line_size() + 14;
  return {(width_ - width) / 2, kTop + field * (kHeight + label), width, kHeight};
}

Rect UIRenderer::levels_choice() const {
  const Rect code = player_field(1);
  return {code.x, code.bottom() + 24, code.width, code.height};
}

std::vector<PlacedButton> UIRenderer::player_form_buttons(const PlayerForm& form) {
  const std::vector<ScreenButton> kinds =
      form.id.empty()
          ? std::vector{ScreenButton::kSavePlayer, ScreenButton::kMenu}
          : std::vector{ScreenButton::kSaveChanges, ScreenButton::kRemovePlayer, ScreenButton::kMenu};
  std::vector<PlacedButton> buttons = button_row(kinds, width_ / 2, height_ - 40 - kButtonHeight);
  // Last, so that the form's main button stays the first (Enter presses it on the page).
  buttons.push_back({ScreenButton::kLevelOrder, levels_choice()});
  return buttons;
}

std::vector<LabelledButton> UIRenderer::labelled_form_buttons(const PlayerForm& form) {
  std::vector<LabelledButton> buttons = labelled(player_form_buttons(form));
  for (LabelledButton& b : buttons) {
    if (b.placed.button == ScreenButton::kLevelOrder) {
      b.label = lang.get_text(form.levels == LevelOrder::kAdaptive ? "levels_adaptive" : "levels_fixed");
    }
  }
  return buttons;
}

Rect UIRenderer::move_game_button() {
  const int height = std::min(kStopMaxHeight, font_large->line_size());
  const int width = font_small->measure(lang.get_text("move_game")) + 2 * kStopPadding;
  return Rect{kSideMargin / 2, 8, width, height};
}

// Builds the same panel as draw_move_question. Both need the same lines, because wrapped text
// decides the panel's height and with it where the buttons stand.
std::vector<PlacedButton> UIRenderer::move_question_buttons(const std::vector<std::string>& lines) {
  return question_panel(lines, ScreenButton::kConfirmMove, ScreenButton::kCancel).buttons;
}

void UIRenderer::draw_move_question(const std::vector<std::string>& lines, int focus) {
  if (hooks_) {
    // The question is the dialog's title; what it adds, the lines under it.
    return hooks_->draw_button_screen(
        {.title = lines.empty() ? std::string() : lines.front(),
         .lines = lines.empty() ? lines : std::vector(lines.begin() + 1, lines.end()),
         .buttons = labelled(move_question_buttons(lines)),
         .focus = focus});
  }
  draw_question_panel(question_panel(lines, ScreenButton::kConfirmMove, ScreenButton::kCancel), focus);
}

void UIRenderer::draw_player_form(const PlayerForm& form) {
  const std::string title = lang.get_text(form.id.empty() ? "add_player" : "edit_player");
  if (hooks_) {
    return hooks_->draw_button_screen({.title = title, .form = form, .buttons = labelled_form_buttons(form)});
  }
  const int cx = width_ / 2;
  draw_centered(screen, *font_large, title, colors::BLACK, cx, 90);
  const std::string labels[] = {lang.get_text("player_name"), lang.get_text("study_code")};
  const std::string* texts[] = {&form.name, &form.code};
  for (int field = 0; field < 2; ++field) {
    const Rect box = player_field(field);
    draw_top_left(screen, *font_medium, labels[field], colors::BLACK, box.x,
                  box.y - font_medium->line_size() - 4);
    draw_panel(screen, box, colors::WHITE, colors::DARK_GRAY, 12, 2);
    const bool typing = field == form.field;
    const std::string& text = *texts[field];
    const int text_y = box.centery() - font_medium->line_size() / 2;
    int x = box.x + 20;
    if (!text.empty()) {
      draw_top_left(screen, *font_medium, text, colors::BLACK, x, text_y);
      x += font_medium->measure(text);
    }
    if (typing && !form.composing.empty()) {
      // The composition as it is typed, underlined until the input method ends it.
      draw_top_left(screen, *font_medium, form.composing, colors::ACCENT, x, text_y);
      const int width = font_medium->measure(form.composing);
      screen.fill_rounded_rect({x, text_y + font_medium->line_size() - 4, width, 3}, colors::ACCENT, 0);
      x += width;
    }
    if (typing) {
      screen.fill_rounded_rect({x + 2, text_y + 4, 3, font_medium->line_size() - 8}, colors::BLACK, 0);
      draw_rect_focus(screen, box, colors::ACCENT);
    }
  }
  const int small_line = font_small->line_size();
  const int message_y = levels_choice().bottom() + small_line;
  if (!form.message.empty()) draw_centered(screen, *font_small, form.message, colors::ERROR, cx, message_y);
  draw_centered(screen, *font_small, lang.get_text("player_keys"), colors::DARK_GRAY, cx,
                message_y + small_line + 4);
  draw_buttons(labelled_form_buttons(form), -1);
}

std::string UIRenderer::read_again_label() const { return lang.get_text("read_again"); }

Rect UIRenderer::read_again_rect() const {
  // As wide as its label needs on one line (a button's label keeps 14 pixels either side).
  const int width = std::max(240, font_small->measure(read_again_label()) + 2 * 14 + 16);
  return Rect::mid_top_at(width_ / 2, kBarTop + 6, width, bar_height_ - 12);
}

void UIRenderer::draw_read_again() {
  if (hooks_) return hooks_->draw_read_again();
  draw_button(screen, read_again_rect(), read_again_label(), *font_small, colors::WHITE, colors::PANEL_BORDER,
              colors::BLACK);
}

// In a bar 100 high the lines have 92, so three of them shrink until a line is at most 30. The
// loop ends at the smallest size even if they still do not fit. With no lines the small size
// stays.
const Font& UIRenderer::side_font(size_t count) {
  int size = font_size_small_;
  while (size > kMinBarTextSize &&
         static_cast<int>(count) * sized_font(size).line_size() > bar_height_ - 2 * kBarPadding) {
    --size;
  }
  return sized_font(size);
}

Rect UIRenderer::stop_button() {
  const int height = std::min(kStopMaxHeight, bar_height_ - 2 * kStopInset);
  const int width = std::max(height, font_small->measure(lang.get_text("stop_game")) + 2 * kStopPadding);
  const Rect bar = top_bar_box(width_, bar_height_);
  return {bar.right() - kStopInset - width, bar.y + (bar.height - height) / 2, width, height};
}

PlacedText UIRenderer::stop_label() {
  return {stop_button(), lang.get_text("stop_game"), font_size_small_,
          800,           font_small->line_size(),    colors::BLACK};
}

void UIRenderer::draw_stop_button() {
  const PlacedText label = stop_label();
  if (hooks_) return hooks_->draw_stop_button(label);
  draw_button(screen, label.rect, label.text, *font_small, colors::WHITE, colors::DARK_GRAY, colors::BLACK);
}

int UIRenderer::right_lines_end() { return top_bar_lines_end(stop_button().x); }

std::optional<PlacedText> UIRenderer::place_score(const std::vector<std::string>& lines) {
  if (lines.empty()) return std::nullopt;
  const Font& font = side_font(lines.size());
  const int line = font.line_size();
  const int width = widest(lines, font);
  const int count = static_cast<int>(lines.size());
  return PlacedText{.rect = {right_lines_end() - width, first_bar_line(lines.size(), line, bar_height_),
                             width, count * line},
                    .text = join_lines(lines),
                    .font_size = font.pixel_size(),
                    .line_height = line,
                    .color = colors::BLACK,
                    .align_right = true};
}

void UIRenderer::draw_placed(const PlacedText& text) {
  const Font& font = sized_font(text.font_size);
  int y = text.rect.y;
  size_t start = 0;
  while (start <= text.text.size()) {
    const size_t end = std::min(text.text.find('\n', start), text.text.size());
    const std::string_view line = std::string_view(text.text).substr(start, end - start);
    if (text.align_right) {
      draw_top_right(screen, font, line, text.color, text.rect.right(), y);
    } else {
      draw_centered(screen, font, line, text.color, text.rect.centerx(), y + text.line_height / 2);
    }
    y += text.line_height;
    start = end + 1;
  }
}

void UIRenderer::draw_top_bar(const std::vector<std::string>& left_lines,
                              const std::optional<std::string>& center_line,
                              const std::optional<std::vector<std::string>>& right_lines) {
  if (hooks_) {
    draw_stop_button();
    return hooks_->draw_top_bar(left_lines, center_line, right_lines);
  }
  const std::vector<std::string> right = right_lines.value_or(std::vector<std::string>{});
  const Font& side = side_font(std::max(left_lines.size(), right.size()));
  draw_panel(screen, top_bar_box(width_, bar_height_), colors::WHITE, colors::PANEL_BORDER, 18, 2);
  draw_stop_button();
  int y = first_bar_line(left_lines.size(), side.line_size(), bar_height_);
  for (const std::string& line : left_lines) {
    draw_top_left(screen, side, line, colors::BLACK, kSideMargin, y);
    y += side.line_size();
  }
  y = first_bar_line(right.size(), side.line_size(), bar_height_);
  for (const std::string& line : right) {
    draw_top_right(screen, side, line, colors::BLACK, right_lines_end(), y);
    y += side.line_size();
  }
  if (!center_line || center_line->empty()) return;
  // The middle line keeps clear of the widest side, at the medium size or smaller.
  const int cx = width_ / 2;
  const int left_end = kSideMargin + widest(left_lines, side) + kBarGap;
  const int right_start = right_lines_end() - widest(right, side) - kBarGap;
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
    // A word wider than the area would stand whole past its edge (the page would break it).
    const bool fits = height <= area.height && widest(message, sized_font(size)) <= area.width &&
                      widest(hint, sized_font(hint_size)) <= area.width;
    if (fits || size - 2 < kMinBarTextSize) break;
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

void UIRenderer::draw_feedback(const Feedback& feedback, const std::vector<std::string>& score_lines) {
  const auto place = [&](const std::vector<std::string>& beside) {
    const int right_end =
        right_lines_end() - (beside.empty() ? 0 : widest(beside, side_font(beside.size())) + kBarGap);
    const Rect area{kSideMargin, kBarTop + kBarPadding, right_end - kSideMargin,
                    bar_height_ - 2 * kBarPadding};
    return place_feedback(feedback, area);
  };
  // On a narrow bar the message takes the score's room too, rather than go
  // below the small size; the score comes back with the next question.
  std::vector<std::string> right_lines = score_lines;
  std::vector<PlacedText> placed = place(right_lines);
  if (!right_lines.empty() && placed.front().font_size < font_size_small_) {
    right_lines.clear();
    placed = place(right_lines);
  }
  const std::optional<PlacedText> score = place_score(right_lines);
  if (hooks_) {
    draw_stop_button();
    return hooks_->draw_feedback(feedback, placed, score);
  }
  draw_panel(screen, top_bar_box(width_, bar_height_), colors::WHITE, colors::PANEL_BORDER, 18, 2);
  draw_stop_button();
  if (score) draw_placed(*score);
  for (const PlacedText& text : placed) draw_placed(text);
}

void UIRenderer::draw_level_complete(int level, const std::vector<std::string>& summary_lines, int focus) {
  if (hooks_) return hooks_->draw_level_complete(level, summary_lines);
  const std::vector<PlacedButton> buttons = level_result_buttons(summary_lines.size());
  const int hint_dy = buttons.front().rect.bottom() + font_small->line_size() - height_ / 2;
  draw_result({kLevelResult.alpha, kLevelResult.title_dy, kLevelResult.first_line_dy, "next_level", hint_dy},
              lang.format_text("complete", std::to_string(level)), summary_lines);
  draw_buttons(labelled(buttons), focus);
}

std::vector<PlacedButton> UIRenderer::level_result_buttons(size_t lines) {
  // Half a line under the result's last line.
  const int line = font_medium->line_size();
  const int top = first_result_line_y(kLevelResult) +
                  static_cast<int>(std::max<size_t>(lines, 1) - 1) * std::max(kResultLineStep, line) + line;
  return button_row({ScreenButton::kNext, ScreenButton::kMenu}, width_ / 2, top);
}

void UIRenderer::draw_game_complete(const std::vector<std::string>& summary_lines) {
  if (hooks_) return hooks_->draw_game_complete(summary_lines);
  draw_result({225, -70, -10, "menu", 115}, lang.get_text("all_complete"), summary_lines);
}

// The panel is sized from the wrapped text. On 1280 by 800, two lines of 40 give 96 + 80 + 40 +
// 100 = 316, so the panel runs from 242 to 558. The text starts at 290 and ends at 370, and the
// buttons start at 410, the gap of 40 below it.
UIRenderer::QuestionPanel UIRenderer::question_panel(const std::vector<std::string>& texts,
                                                     ScreenButton first, ScreenButton second) {
  const int width = std::min(kQuestionMaxWidth, width_ - 120);
  std::vector<std::string> lines;
  for (const std::string& text : texts) {
    for (std::string& line : wrap_text(text, *font_medium, width - 2 * kQuestionPadding)) {
      lines.push_back(std::move(line));
    }
  }
  const int text_height = static_cast<int>(lines.size()) * font_medium->line_size();
  const int height = 2 * kQuestionPadding + text_height + kQuestionGap + kButtonHeight;
  const Rect panel = Rect::centered_at(width_ / 2, height_ / 2, width, height);
  // The lines are moved out here, so their number has to be used for the height before this point.
  return {panel, std::move(lines), panel.y + kQuestionPadding,
          button_row({first, second}, panel.centerx(), panel.bottom() - kQuestionPadding - kButtonHeight)};
}

void UIRenderer::draw_question_panel(const QuestionPanel& question, int focus) {
  screen.white_layer(215);
  draw_panel(screen, question.panel, colors::WHITE, colors::DARK_GRAY, 28, 3);
  int y = question.text_top;
  for (const std::string& line : question.lines) {
    draw_centered(screen, *font_medium, line, colors::BLACK, question.panel.centerx(),
                  y + font_medium->line_size() / 2);
    y += font_medium->line_size();
  }
  draw_buttons(labelled(question.buttons), focus);
}

std::vector<PlacedButton> UIRenderer::stop_question_buttons(std::string_view restart_key) {
  return question_panel({lang.get_text("stop_question"), lang.get_text(restart_key)},
                        ScreenButton::kKeepPlaying, ScreenButton::kStopGame)
      .buttons;
}

void UIRenderer::draw_stop_question(int focus, std::string_view restart_key) {
  if (hooks_) return hooks_->draw_stop_question(restart_key);
  draw_question_panel(question_panel({lang.get_text("stop_question"), lang.get_text(restart_key)},
                                     ScreenButton::kKeepPlaying, ScreenButton::kStopGame),
                      focus);
}

// Returns the middle of the first summary line. With a screen 800 high, a title at -70, a first
// line at -10 and lines of 60 and 40, the layout asks for 390, but the title needs 330 + 50 + 20 =
// 400, which wins. That leaves 20, half a line, between the two.
int UIRenderer::first_result_line_y(const ResultLayout& layout) {
  const int cy = height_ / 2;
  const int line = font_medium->line_size();
  return std::max(cy + layout.first_line_dy,
                  cy + layout.title_dy + (font_large->line_size() + line) / 2 + line / 2);
}

void UIRenderer::draw_result(const ResultLayout& layout, std::string_view title,
                             const std::vector<std::string>& summary_lines) {
  const int cx = width_ / 2;
  const int cy = height_ / 2;
  screen.white_layer(layout.alpha);
  const int title_y = cy + layout.title_dy;
  draw_centered(screen, *font_large, title, colors::SUCCESS, cx, title_y);
  // The title, the lines and the hint stand apart by their line sizes, and the
  // title and the hint by half a line more: at the layout's places where the
  // fonts leave that room, lower where they do not.
  const int line = font_medium->line_size();
  const int hint_line = font_small->line_size();
  int y = first_result_line_y(layout);
  int hint_y = cy + layout.hint_dy;
  for (const std::string& line_text : summary_lines) {
    draw_centered(screen, *font_medium, line_text, colors::BLACK, cx, y);
    // With a summary line of 40 and a hint of 24, the hint's middle is at least 32 + 12 = 44 below
    // the line's, so half a hint line stays free between them. Each line can push the hint further
    // down but not up.
    hint_y = std::max(hint_y, y + (line + hint_line) / 2 + hint_line / 2);
    y += std::max(kResultLineStep, line);
  }
  draw_centered(screen, *font_small, lang.get_text(layout.hint_key), colors::DARK_GRAY, cx, hint_y);
}

// --- the guide --------------------------------------------------------------------

const std::vector<UIRenderer::GuideRow>& UIRenderer::guide_rows() {
  if (guide_rows_) return *guide_rows_;
  const int width = width_ - 2 * kGuideMargin;
  const std::vector<std::string> lines = lang.get_license_lines();
  std::vector<GuideRow> rows;
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string_view line = lines[n];
    // A section's first line is its heading when list items follow.
    const bool heading = (n == 0 || lines[n - 1].empty()) && !line.empty() && n + 1 < lines.size() &&
                         lines[n + 1].starts_with(kListMark);
    const Font& font = heading ? *font_medium : *font_small;
    // A list item's further rows stand in by its mark, under its first word.
    const bool item = line.starts_with(kListMark);
    const int indent = item ? font.measure(kListMark) : 0;
    const std::vector<std::string> wrapped =
        wrap_text(item ? line.substr(kListMark.size()) : line, font, width - indent);
    for (size_t i = 0; i < wrapped.size(); ++i) {
      if (i == 0) {
        rows.push_back({(item ? std::string(kListMark) : "") + wrapped[i], 0, heading});
      } else {
        rows.push_back({wrapped[i], indent, heading});
      }
    }
  }
  guide_rows_ = std::move(rows);
  return *guide_rows_;
}

// Counting and drawing both step by this height; if they differed, the rows shown would not match
// the room.
int UIRenderer::guide_row_height(const GuideRow& row) {
  return (row.heading ? font_medium : font_small)->line_size();
}

int UIRenderer::guide_band_bottom(const std::vector<GuideRow>& rows) {
  const int line = font_small->line_size();
  const int bottom = height_ - 26 - (line + 1) / 2 - kGuideHintGap;  // above the hint
  int y = kGuideTop;
  for (const GuideRow& row : rows) y += guide_row_height(row);
  return y <= bottom ? bottom : bottom - line;  // room for the line that says it goes on
}

int UIRenderer::guide_rows_shown(const std::vector<GuideRow>& rows, int first) {
  const int bottom = guide_band_bottom(rows);
  int y = kGuideTop;
  int count = 0;
  for (size_t i = static_cast<size_t>(std::max(first, 0)); i < rows.size(); ++i) {
    y += guide_row_height(rows[i]);
    if (y > bottom) break;
    ++count;
  }
  return std::max(count, 1);
}

int UIRenderer::max_license_scroll() {
  const std::vector<GuideRow>& rows = guide_rows();
  const int count = static_cast<int>(rows.size());
  int first = 0;
  while (first < count && first + guide_rows_shown(rows, first) < count) ++first;
  return first;
}

void UIRenderer::draw_license(int scroll_offset) {
  if (hooks_) return hooks_->draw_license(scroll_offset);
  draw_centered(screen, *font_large, lang.get_text("license_title"), colors::BLACK, width_ / 2, 54);
  const std::vector<GuideRow>& rows = guide_rows();
  const int first = std::clamp(scroll_offset, 0, max_license_scroll());
  const int last = std::min(static_cast<int>(rows.size()), first + guide_rows_shown(rows, first));
  int y = kGuideTop;
  for (int i = first; i < last; ++i) {
    const GuideRow& row = rows[static_cast<size_t>(i)];
    const Font& font = row.heading ? *font_medium : *font_small;
    draw_top_left(screen, font, row.text.empty() ? std::string_view{" "} : row.text, colors::BLACK,
                  kGuideMargin + row.indent, y);
    y += guide_row_height(row);
  }
  if (last < static_cast<int>(rows.size())) {
    // The words and an arrow after them, in the middle of the line under the band.
    const std::string more = lang.get_text("progress_more");
    const int line = font_small->line_size();
    const int side = line / 2;
    const int width = font_small->measure(more) + kMarkGap + side;
    const int cy = guide_band_bottom(rows) + line / 2;
    const int left = width_ / 2 - width / 2;
    draw_top_left(screen, *font_small, more, colors::DARK_GRAY, left, cy - line / 2);
    draw_mark(screen, MarkShape::kDown, {left + width - side, cy - side / 2, side, side}, colors::DARK_GRAY);
  }
  draw_centered(screen, *font_small, lang.get_text("press_esc"), colors::DARK_GRAY, width_ / 2, height_ - 26);
}

}  // namespace boralmi
