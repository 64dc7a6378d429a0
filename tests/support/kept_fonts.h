// A renderer's font loader for the tests: the faces `open` gives, one for each
// pixel size, kept as long as the loader (and every copy of it) lives.
#pragma once

#include <functional>
#include <map>
#include <memory>

#include "ui/ui.h"

namespace boralmi {

inline FontLoader kept_fonts(std::function<std::unique_ptr<Font>(int pixel_size)> open) {
  auto kept = std::make_shared<std::map<int, std::unique_ptr<Font>>>();
  return [kept, open = std::move(open)](int size) -> const Font& {
    std::unique_ptr<Font>& slot = (*kept)[size];
    if (!slot) slot = open(size);
    return *slot;
  };
}

}  // namespace boralmi
