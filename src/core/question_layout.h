// The layout of the question screen for one trial: the white board with the
// question and the answer buttons under it, on a screen of a given size, with
// the sizes of the question's and the answers' text.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"
#include "platform/media.h"

namespace boralmi {

struct QuestionLayout {
  Rect board;                 // the white board
  Rect prompt;                // the question's text area: the board less 28 pixels a side, 20 above and below
  std::vector<Rect> options;  // one button per option, in option order
  int prompt_size = 0;        // pixel size of the question's text
  int option_size = 0;        // pixel size of the answers' labels, never above prompt_size
};

// The interface font at a pixel size, kept by the caller.
using SizedFont = std::function<const Font&(int pixel_size)>;

// The smallest size the question and the answers are drawn at.
inline constexpr int kMinQuestionTextSize = 24;

// Lays out a trial on a `width` x `height` screen with its options in
// `columns` columns (rows filled left to right). When the question fits the
// board's usual height at `text_size`, the board keeps it and the buttons take
// the rest. Otherwise the board grows with the question and the buttons give
// up height, down to one line of their labels each; only when that is not
// enough do the question and the answers shrink together, 2 pixels at a time,
// down to kMinQuestionTextSize. The answers' labels shrink further only where
// one would not fit its button on one line. At that smallest size the board
// holds the whole question whatever the buttons are left. Buttons grow no
// higher than their usual largest; a screen with height to spare (upright)
// has the board and the buttons in the middle of the room under the top bar.
// A screen at least twice as wide as tall (a phone on its side) puts the
// board on the left and the buttons, in one column, on the right.
QuestionLayout lay_out_question(int width, int height, int columns, std::string_view prompt,
                                const std::vector<std::string>& options, int text_size,
                                const SizedFont& font);

}  // namespace boralmi
