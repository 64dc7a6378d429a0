#include "platform/platform_utils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace boralmi {
namespace {

constexpr std::string_view kFontCandidates[] = {"assets/fonts/malgun.ttf", "malgun.ttf", "NotoSansKR-VF.ttf"};

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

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

bool is_windows(std::string_view identifier) { return starts_with(identifier, "win"); }
bool is_macos(std::string_view identifier) { return starts_with(identifier, "darwin"); }
bool is_linux(std::string_view identifier) { return starts_with(identifier, "linux"); }

std::string get_platform(std::string_view identifier) {
  if (is_windows(identifier)) return "Windows";
  if (is_macos(identifier)) return "macOS";
  if (is_linux(identifier)) return "Linux";
  return std::string(identifier);
}

void setup_media_environment(Media& media) {
  const std::string id = media.platform_identifier();
  if (is_windows(id)) {
    media.declare_dpi_aware();
    return;
  }
  if (is_linux(id) && !media.is_browser() && std::getenv("SDL_AUDIODRIVER") == nullptr) {
    setenv("SDL_AUDIODRIVER", "pulseaudio", 0);
  }
}

std::string get_font_name(std::string_view identifier) {
  if (is_windows(identifier)) return "malgungothic";
  if (is_macos(identifier)) return "applegothic";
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

std::unique_ptr<Font> load_ui_font(const FontChain& chain, int size) {
  if (auto path = get_font_path(chain.base_dir)) {
    if (auto font = chain.source.open_file(*path, size)) return font;
  }
  if (auto font = chain.source.open_family(chain.family, size)) return font;
  if (auto font = chain.source.open_default(size)) return font;
  throw std::runtime_error("no font with Korean glyphs could be opened");
}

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

std::optional<Point> get_touch_pos(const InputEvent& event, const Screen& screen, Media& media) {
  if (event.pos) return event.pos;
  const bool normalised = event.x && event.y && std::isfinite(*event.x) && std::isfinite(*event.y);
  if (media.is_browser()) {
    // The page may replace its metrics at any moment, so they are read anew each time.
    if (auto metrics = media.canvas_metrics()) {
      const auto cx = finite(metrics->client_x);
      const auto cy = finite(metrics->client_y);
      if (cx && cy) {
        if (auto p = _map_web_client_to_screen(screen, media.canvas_metrics(), *cx, *cy)) return p;
      }
      if (normalised) {
        const auto vw = finite(metrics->viewport_width);
        const auto vh = finite(metrics->viewport_height);
        if (usable_nonzero(vw) && usable_nonzero(vh)) {
          if (auto p =
                  _map_web_client_to_screen(screen, media.canvas_metrics(), *event.x * *vw, *event.y * *vh)) {
            return p;
          }
        }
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
