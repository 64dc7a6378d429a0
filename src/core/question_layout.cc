#include "core/question_layout.h"

#include <algorithm>

#include "content/constants.h"
#include "shared/senior_helpers.h"

namespace boralmi {
namespace {

// In logical pixels.
constexpr int kOptionGap = 24;  // between option rows and columns
constexpr int kBelowBar = 34;   // from the screen's top to the board, besides the top bar's height
constexpr int kBoardGap = 26;   // between the board and the first row
constexpr int kBottomMargin = 40;
constexpr int kMinBoardHeight = 170;
constexpr int kMaxBoardHeight = 380;
constexpr int kMinButtonHeight = 60;
constexpr int kMaxButtonHeight = 126;
constexpr int kPromptInsetX = 56;
constexpr int kPromptInsetY = 40;
constexpr int kQuestionLineGap = 8;  // as draw_wrapped_text spaces the question's lines
constexpr int kLabelInset = 28;      // of a button's width, as draw_button keeps it free
constexpr int kButtonPadding = 8;    // above and below a label's line
constexpr int kSideMargin = 40;      // left and right of the board and buttons side by side

// The height of `text` wrapped to `width` in `font`, lines kQuestionLineGap apart.
int block_height(std::string_view text, const Font& font, int width) {
  const int lines = static_cast<int>(wrap_text(text, font, width).size());
  return lines * (font.line_size() + kQuestionLineGap) - kQuestionLineGap;
}

// The answers' size for a question of `size`: no larger, and small enough for
// every label to fit its button of `button_width` on one line.
int answer_size(int size, int button_width, const std::vector<std::string>& options, const SizedFont& font) {
  int a = size;
  const auto too_wide = [&](const std::string& o) { return font(a).measure(o) > button_width - kLabelInset; };
  while (a > kMinQuestionTextSize && std::any_of(options.begin(), options.end(), too_wide)) --a;
  return a;
}

// A screen at least twice as wide as it is tall (a phone on its side) has the
// height for neither a board nor buttons above each other: the board takes the
// left half under the top bar, whole height, and the buttons the right half,
// in one column at the height they share. The question keeps the starting
// size while it fits the board, then shrinks 2 pixels at a time as above.
QuestionLayout lay_out_side_by_side(int width, int height, std::string_view prompt,
                                    const std::vector<std::string>& options, int text_size,
                                    const SizedFont& font) {
  const int top = top_bar_height(width, height) + kBelowBar;
  const int count = std::max(1, static_cast<int>(options.size()));
  const int half = (width - 2 * kSideMargin - kBoardGap) / 2;
  const int area = height - top - kBottomMargin;
  const int button_height = std::min(kMaxButtonHeight, (area - kOptionGap * (count - 1)) / count);
  QuestionLayout out;
  out.board = Rect{kSideMargin, top, half, area};
  out.prompt = out.board.inflated(-kPromptInsetX, -kPromptInsetY);
  for (int size = text_size;; size -= 2) {
    size = std::max(size, kMinQuestionTextSize);
    out.prompt_size = size;
    out.option_size = answer_size(size, half, options, font);
    if (block_height(prompt, font(size), out.prompt.width) <= out.prompt.height ||
        size == kMinQuestionTextSize) {
      break;
    }
  }
  // The column of buttons stands in the middle of the board's height.
  const int column = count * button_height + kOptionGap * (count - 1);
  const int column_top = top + (area - column) / 2;
  for (int i = 0; i < static_cast<int>(options.size()); ++i) {
    out.options.push_back(
        Rect{width - kSideMargin - half, column_top + i * (button_height + kOptionGap), half, button_height});
  }
  return out;
}

}  // namespace

QuestionLayout lay_out_question(int width, int height, int columns, std::string_view prompt,
                                const std::vector<std::string>& options, int text_size,
                                const SizedFont& font) {
  if (width >= 2 * height) return lay_out_side_by_side(width, height, prompt, options, text_size, font);
  const int top = top_bar_height(width, height) + kBelowBar;
  const int board_width = std::min(1120, width - 80);
  const int board_left = (width - board_width) / 2;
  columns = std::max(1, columns);
  const int count = static_cast<int>(options.size());
  const int rows = std::max(1, (count + columns - 1) / columns);
  const int gaps = kOptionGap * (rows - 1);
  const int space = height - top - kBoardGap - kBottomMargin;
  const int button_width = (board_width - kOptionGap * (columns - 1)) / columns;
  const int prompt_width = board_width - kPromptInsetX;

  // The usual layout: the buttons take the spare height and the board the rest.
  const int usual_button =
      std::clamp((space - kMinBoardHeight - gaps) / rows, kMinButtonHeight, kMaxButtonHeight);
  const int usual_board =
      std::max(kMinBoardHeight, std::min(kMaxBoardHeight, space - rows * usual_button - gaps));

  QuestionLayout out;
  int board_height = 0;
  int button_height = 0;
  for (int size = text_size;; size -= 2) {
    size = std::max(size, kMinQuestionTextSize);
    const int board_needed = block_height(prompt, font(size), prompt_width) + kPromptInsetY;
    const int answers = answer_size(size, button_width, options, font);
    const int button_needed = std::max(kMinButtonHeight, font(answers).line_size() + 2 * kButtonPadding);
    const int button_left = (space - board_needed - gaps) / rows;
    out.prompt_size = size;
    out.option_size = answers;
    if (board_needed <= usual_board) {
      board_height = usual_board;
      button_height = usual_button;
      break;
    }
    if (button_left >= button_needed || size == kMinQuestionTextSize) {
      board_height = board_needed;
      button_height = std::max(button_needed, std::min(button_left, kMaxButtonHeight));
      break;
    }
  }

  // An upright screen has height to spare even then: the board and the
  // buttons stand in the middle of the room under the top bar.
  const int spare = height > width ? std::max(0, space - board_height - rows * button_height - gaps) : 0;
  out.board = Rect{board_left, top + spare / 2, board_width, board_height};
  out.prompt = out.board.inflated(-kPromptInsetX, -kPromptInsetY);
  const int first_row_top = out.board.bottom() + kBoardGap;
  for (int i = 0; i < count; ++i) {
    const int row = i / columns;
    const int column = i % columns;
    out.options.push_back(Rect{board_left + column * (button_width + kOptionGap),
                               first_row_top + row * (button_height + kOptionGap), button_width,
                               button_height});
  }
  return out;
}

}  // namespace boralmi
