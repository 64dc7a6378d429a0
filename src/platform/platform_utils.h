// Platform services: platform names, the process environment, the resource base
// directory, the UI font chain and mapping presses to screen positions.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/media.h"

namespace boralmi {

// "Windows", "macOS", "Linux", or the identifier unchanged.
std::string get_platform(std::string_view identifier);
bool is_windows(std::string_view identifier);
bool is_macos(std::string_view identifier);
bool is_linux(std::string_view identifier);

// Prepares the process before the media layer starts: DPI awareness on Windows,
// SDL_AUDIODRIVER defaulting to "pulseaudio" on the Linux desktop.
void setup_media_environment(Media& media);

// The system family tried when no font file serves.
std::string get_font_name(std::string_view identifier);

// `relative_path` joined to `base_dir`; existence is not tested.
std::string get_resource_path(std::string_view base_dir, std::string_view relative_path);

// The first font file candidate under `base_dir` that exists, as any kind of entry.
std::optional<std::string> get_font_path(std::string_view base_dir);

// Where the program looks for its fonts, and how it opens them.
struct FontChain {
  FontSource& source;
  std::string base_dir;
  std::string family;  // get_font_name() for this platform
};

// A UI font at `size` pixels: the first existing file candidate, else the system
// family, else the built-in default face. Throws only when even that cannot be opened.
std::unique_ptr<Font> load_ui_font(const FontChain& chain, int size);

// The screen position of a press, or nothing. Pointer events carry their own
// position; touches go through the page's canvas metrics in the browser build,
// then through their normalised coordinates.
std::optional<Point> get_touch_pos(const InputEvent& event, const Screen& screen, Media& media);

// A page position mapped through the canvas onto the screen, or nothing.
std::optional<Point> _map_web_client_to_screen(const Screen& screen,
                                               const std::optional<CanvasMetrics>& metrics, double client_x,
                                               double client_y);

double _clamp(double value, double minimum, double maximum);

}  // namespace boralmi
