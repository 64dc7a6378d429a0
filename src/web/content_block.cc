#include "web/content_block.h"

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

void _add_web_content_block(std::vector<ContentBlock>& blocks, const Rect& rect, std::string_view text,
                            std::vector<StyleField> style, std::string_view role, int option) {
  if (text.empty()) return;
  ContentBlock block{rect.x, rect.y, rect.width, rect.height, std::string(text), {}, std::string(role),
                     option};
  for (auto& [name, value] : style) {
    if (name == "color" || name == "bgColor" || name == "borderColor") value = _css_color(value);
    block.style.emplace_back(std::move(name), std::move(value));
  }
  blocks.push_back(std::move(block));
}

}  // namespace boralmi
