// Greedy word wrapping by measured width, for the buttons, the question and
// every screen that lays out its own lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/media.h"

namespace boralmi {

// Paragraphs split at '\n'; words at runs of white space and rejoined with one
// space. A word wider than `max_width` stays whole on its own line; the first
// word of a line is never measured. Never returns an empty list.
std::vector<std::string> wrap_text(std::string_view text, const Font& font, int max_width);

}  // namespace boralmi
