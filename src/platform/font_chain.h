// The interface font and where it comes from: a font file beside the program,
// else the platform's system family, else the system's default face.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/media.h"

namespace boralmi {

// The system family tried when no font file serves.
std::string get_font_name(std::string_view platform_identifier);

// `relative_path` joined to `base_dir`; existence is not tested.
std::string get_resource_path(std::string_view base_dir, std::string_view relative_path);

// The first font file candidate under `base_dir` that exists, as any kind of entry.
std::optional<std::string> get_font_path(std::string_view base_dir);

// Where the program looks for its fonts, and how it opens them.
struct FontChain {
  FontSource& source;
  std::string base_dir;
  std::string family;  // get_font_name() for this platform
  // Told once, in one line, when the chain ends at the default face; default: std::cerr.
  std::function<void(const std::string& line)> on_default_face{};
  bool told = false;
};

// A UI font at `size` pixels: the first existing file candidate, else the system
// family, else the built-in default face. Throws only when even that cannot be opened.
std::unique_ptr<Font> load_ui_font(FontChain& chain, int size);

}  // namespace boralmi
