// Platform services: the platform's name, the process's environment before the
// media layer starts, the program's resource files, the interface font through
// its chain of fallbacks (a font file beside the program, else the platform's
// system family, else the system's default face), and mapping a press to a
// position on the screen (pointer events carry their own position; touches go
// through the page's canvas in the browser build, then through their
// normalised coordinates).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/media.h"

namespace boralmi {

// True in the browser build, false in the desktop build; each backend defines
// it, and its Media::is_browser() reports it. Code that runs in both builds
// asks the media, so that tests can run either build's behaviour.
extern const bool IS_WEB_PLATFORM;

// --- the platform's name ---------------------------------------------------------

// "Windows", "macOS", "Linux", or the identifier unchanged.
std::string get_platform(std::string_view identifier);
bool is_windows(std::string_view identifier);
bool is_macos(std::string_view identifier);
bool is_linux(std::string_view identifier);

// --- the environment -------------------------------------------------------------

// Runs first in the desktop media layer's init(). On Windows it declares the
// process DPI-aware, so that the system does not scale the window's pixels (a
// failure is ignored). On Linux it gives SDL_AUDIODRIVER the default
// "pulseaudio" unless the variable is set, even to "". Elsewhere it does nothing.
void setup_media_environment(std::string_view platform_identifier);

// --- resources and fonts ---------------------------------------------------------

// The first font file the program looks for, relative to its resource base directory.
inline constexpr std::string_view FONT_RELATIVE_PATH = "assets/fonts/malgun.ttf";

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

// --- presses -----------------------------------------------------------------------

// The screen position of a press, or nothing.
std::optional<Point> get_touch_pos(const InputEvent& event, const Screen& screen, Media& media);

// The page's canvas metrics, read anew at every call; nothing outside the
// browser build, or when the page keeps none.
std::optional<CanvasMetrics> _get_web_canvas_metrics(Media& media);

// A page position mapped through the canvas onto the screen, or nothing.
std::optional<Point> _map_web_client_to_screen(const Screen& screen,
                                               const std::optional<CanvasMetrics>& metrics, double client_x,
                                               double client_y);

double _clamp(double value, double minimum, double maximum);

}  // namespace boralmi
