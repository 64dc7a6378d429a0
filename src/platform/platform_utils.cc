#include "platform/platform_utils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace boralmi {
namespace {

// user32's SetProcessDPIAware, looked up at run time: older systems may lack it.
void declare_dpi_aware() {
#if defined(_WIN32)
  HMODULE user32 = LoadLibraryW(L"user32.dll");
  if (user32 == nullptr) return;
  using SetProcessDpiAware = BOOL(WINAPI*)();
  const auto set_aware = reinterpret_cast<SetProcessDpiAware>(
      reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDPIAware")));
  if (set_aware != nullptr) set_aware();  // the result is ignored
  FreeLibrary(user32);
#endif
}

// A face put in one of the first three places wins over the face the program
// ships, which comes last under its own name.
constexpr std::string_view kFontCandidates[] = {FONT_RELATIVE_PATH, "malgun.ttf", "NotoSansKR-VF.ttf",
                                                "assets/fonts/NanumGothic.ttf"};

// A finite number usable as a metric; NaN and infinities count as missing.
std::optional<double> finite(const std::optional<double>& v) {
  if (v && std::isfinite(*v)) return v;
  return std::nullopt;
}

bool usable_nonzero(const std::optional<double>& v) { return finite(v) && *v != 0.0; }

// Truncates toward zero into the int range; the argument is finite.
int truncate_to_int(double v) {
  constexpr double lo = std::numeric_limits<int>::min();
  constexpr double hi = std::numeric_limits<int>::max();
  return static_cast<int>(std::trunc(_clamp(v, lo, hi)));
}

}  // namespace

// --- the platform's name ---------------------------------------------------------

bool is_windows(std::string_view identifier) { return identifier.starts_with("win"); }
bool is_macos(std::string_view identifier) { return identifier.starts_with("darwin"); }
bool is_linux(std::string_view identifier) { return identifier.starts_with("linux"); }

std::string get_platform(std::string_view identifier) {
  if (is_windows(identifier)) return "Windows";
  if (is_macos(identifier)) return "macOS";
  if (is_linux(identifier)) return "Linux";
  return std::string(identifier);
}

// --- the environment -------------------------------------------------------------

void setup_media_environment(std::string_view platform_identifier) {
  if (is_windows(platform_identifier)) {
    declare_dpi_aware();
    return;
  }
#if !defined(_WIN32)
  if (is_linux(platform_identifier) && std::getenv("SDL_AUDIODRIVER") == nullptr) {
    setenv("SDL_AUDIODRIVER", "pulseaudio", 0);
  }
#endif
}

// --- resources and fonts ---------------------------------------------------------

std::string get_font_name(std::string_view platform_identifier) {
  if (is_windows(platform_identifier)) return "malgungothic";
  if (is_macos(platform_identifier)) return "applegothic";
  return "notosanscjkkr";
}

std::string get_resource_path(std::string_view base_dir, std::string_view relative_path) {
  return (std::filesystem::path(base_dir) / std::filesystem::path(relative_path)).string();
}

std::optional<std::string> get_font_path(std::string_view base_dir) {
  for (std::string_view candidate : kFontCandidates) {
    std::string path = get_resource_path(base_dir, candidate);
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return path;
  }
  return std::nullopt;
}

std::unique_ptr<Font> load_ui_font(FontChain& chain, int size) {
  if (auto path = get_font_path(chain.base_dir)) {
    if (auto font = chain.source.open_file(*path, size)) return font;
  }
  if (auto font = chain.source.open_family(chain.family, size)) return font;
  auto font = chain.source.open_default(size);
  if (!font) throw std::runtime_error("no font with Korean glyphs could be opened");
  if (!chain.told) {
    chain.told = true;
    const std::string line = "boralmi: no font file in " + chain.base_dir + " and no system family " +
                             chain.family + " could be opened; the system's default face is used";
    if (chain.on_default_face) {
      chain.on_default_face(line);
    } else {
      std::fprintf(stderr, "%s\n", line.c_str());
    }
  }
  return font;
}

// --- presses -----------------------------------------------------------------------

double _clamp(double value, double minimum, double maximum) {
  return std::max(minimum, std::min(maximum, value));
}

std::optional<Point> _map_web_client_to_screen(const Screen& screen,
                                               const std::optional<CanvasMetrics>& metrics, double client_x,
                                               double client_y) {
  if (!metrics) return std::nullopt;
  if (!usable_nonzero(metrics->width) || !usable_nonzero(metrics->height)) return std::nullopt;
  const auto left = finite(metrics->left);
  const auto top = finite(metrics->top);
  if (!left || !top) return std::nullopt;  // the page gives all four together
  const double rel_x = _clamp((client_x - *left) / *metrics->width, 0.0, 1.0);
  const double rel_y = _clamp((client_y - *top) / *metrics->height, 0.0, 1.0);
  if (!std::isfinite(rel_x) || !std::isfinite(rel_y)) return std::nullopt;
  return Point{truncate_to_int(rel_x * screen.width()), truncate_to_int(rel_y * screen.height())};
}

std::optional<CanvasMetrics> _get_web_canvas_metrics(Media& media) {
  if (!media.is_browser()) return std::nullopt;
  return media.canvas_metrics();
}

std::optional<Point> get_touch_pos(const InputEvent& event, const Screen& screen, Media& media) {
  if (event.pos) return event.pos;
  const bool normalised = event.x && event.y && std::isfinite(*event.x) && std::isfinite(*event.y);
  // The page may replace its metrics at any moment, so they are read anew each time.
  if (auto metrics = _get_web_canvas_metrics(media)) {
    const auto cx = finite(metrics->client_x);
    const auto cy = finite(metrics->client_y);
    if (cx && cy) {
      if (auto p = _map_web_client_to_screen(screen, _get_web_canvas_metrics(media), *cx, *cy)) return p;
    }
    // A touch's own coordinates are fractions of the canvas: the page position
    // they stand for lies inside the canvas's rectangle.
    const auto left = finite(metrics->left);
    const auto top = finite(metrics->top);
    const auto width = finite(metrics->width);
    const auto height = finite(metrics->height);
    if (normalised && left && top && usable_nonzero(width) && usable_nonzero(height)) {
      if (auto p = _map_web_client_to_screen(screen, _get_web_canvas_metrics(media),
                                             *left + *event.x * *width, *top + *event.y * *height)) {
        return p;
      }
    }
  }
  if (normalised) {
    return Point{truncate_to_int(_clamp(*event.x, 0.0, 1.0) * screen.width()),
                 truncate_to_int(_clamp(*event.y, 0.0, 1.0) * screen.height())};
  }
  return std::nullopt;
}

}  // namespace boralmi
