// A text box that the host page draws over the canvas in the browser build: the
// question and each option's label, built from the renderer's hooks.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/geometry.h"

namespace boralmi {

// A style value as the page reads it: an integer, a number with a fraction, a
// text, or a colour given as a list of numbers (turned into "#rrggbb" when added).
using StyleValue = std::variant<int, double, std::string, std::vector<int>>;
using StyleField = std::pair<std::string, StyleValue>;

struct ContentBlock {
  int x = 0;  // logical screen pixels
  int y = 0;
  int w = 0;
  int h = 0;
  std::string text;
  std::vector<StyleField> style;  // in the order the producer gave them
  // What the block is: "question", "option", "message", "hint" (how to go on
  // after the message), "score" (the top bar's score beside the message),
  // "mark" (the word of an option's mark) or "stop" (the top bar's stop button).
  std::string role{};
  int option = -1;  // the option an "option" or "mark" block belongs to; else -1
  friend bool operator==(const ContentBlock&, const ContentBlock&) = default;
};

// A colour value in page form: a list of at least three numbers becomes "#"
// and the first three as two lowercase hex digits each; any other value is
// returned unchanged.
StyleValue _css_color(const StyleValue& value);

// Appends a block of `rect` and `text` to `blocks`, its colours ("color",
// "bgColor", "borderColor") in page form; an empty text adds nothing.
void _add_web_content_block(std::vector<ContentBlock>& blocks, const Rect& rect, std::string_view text,
                            std::vector<StyleField> style, std::string_view role = "", int option = -1);

}  // namespace boralmi
