#include "core/content_block.h"

#include <cstdio>

namespace boralmi {

StyleValue _css_color(const StyleValue& value) {
  const auto* numbers = std::get_if<std::vector<int>>(&value);
  if (numbers == nullptr || numbers->size() < 3) return value;
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", (*numbers)[0] & 0xff, (*numbers)[1] & 0xff,
                (*numbers)[2] & 0xff);
  return std::string(text);
}

}  // namespace boralmi
