#include "platform/sdl/sdl_media.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

namespace boralmi::sdl {
namespace {

void set_source(cairo_t* cr, Color c, double alpha = 1.0) {
  cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, alpha);
}

std::runtime_error sdl_failure(const char* what) {
  return std::runtime_error(std::string(what) + ": " + SDL_GetError());
}

}  // namespace

// ---------------------------------------------------------------------------
// SdlScreen

SdlScreen::SdlScreen(SDL_Renderer* renderer, int width, int height)
    : renderer_(renderer), width_(width), height_(height) {
  frame_.reset(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888));
  if (!frame_) throw sdl_failure("cannot create the frame surface");
  SDL_SetSurfaceBlendMode(frame_.get(), SDL_BLENDMODE_NONE);
  cairo_surface_.reset(cairo_image_surface_create_for_data(
      static_cast<unsigned char*>(frame_->pixels), CAIRO_FORMAT_ARGB32, width, height, frame_->pitch));
  if (cairo_surface_status(cairo_surface_.get()) != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error("cannot create the drawing surface");
  }
  cairo_.reset(cairo_create(cairo_surface_.get()));
  texture_.reset(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                   width, height));
  if (!texture_) throw sdl_failure("cannot create the frame texture");
  SDL_SetTextureBlendMode(texture_.get(), SDL_BLENDMODE_NONE);
}

void SdlScreen::fill(Color color) {
  letterbox_ = color;
  cairo_t* cr = cairo_.get();
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  set_source(cr, color);
  cairo_paint(cr);
  cairo_restore(cr);
}

void SdlScreen::draw_image(const TextImage& image, int x, int y) {
  const auto* sdl_image = dynamic_cast<const SdlTextImage*>(&image);
  if (sdl_image == nullptr || sdl_image->surface() == nullptr) return;
  cairo_surface_flush(cairo_surface_.get());
  SDL_Rect dst{x, y, image.width(), image.height()};
  SDL_SetSurfaceBlendMode(sdl_image->surface(), SDL_BLENDMODE_BLEND);
  SDL_BlitSurface(sdl_image->surface(), nullptr, frame_.get(), &dst);
  cairo_surface_mark_dirty(cairo_surface_.get());
}

void SdlScreen::rounded_path(double x, double y, double w, double h, double radius) {
  cairo_t* cr = cairo_.get();
  const double r = std::clamp(radius, 0.0, std::min(w, h) / 2.0);
  constexpr double kPi = std::numbers::pi;
  cairo_new_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
  cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
  cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
  cairo_close_path(cr);
}

void SdlScreen::fill_rounded_rect(const Rect& rect, Color color, int radius) {
  if (rect.width <= 0 || rect.height <= 0) return;
  rounded_path(rect.x, rect.y, rect.width, rect.height, radius);
  set_source(cairo_.get(), color);
  cairo_fill(cairo_.get());
}

void SdlScreen::outline_rounded_rect(const Rect& rect, Color color, int radius, int line_width) {
  if (rect.width <= 0 || rect.height <= 0 || line_width <= 0) return;
  // The line lies inside the rectangle, as a border does.
  const double lw = std::min<double>(line_width, std::min(rect.width, rect.height) / 2.0);
  const double half = lw / 2.0;
  rounded_path(rect.x + half, rect.y + half, rect.width - lw, rect.height - lw,
               std::max(0.0, radius - half));
  set_source(cairo_.get(), color);
  cairo_set_line_width(cairo_.get(), lw);
  cairo_stroke(cairo_.get());
}

void SdlScreen::white_layer(uint8_t alpha) {
  set_source(cairo_.get(), Color{255, 255, 255}, alpha / 255.0);
  cairo_paint(cairo_.get());
}

void SdlScreen::present() {
  cairo_surface_flush(cairo_surface_.get());
  SDL_UpdateTexture(texture_.get(), nullptr, frame_->pixels, frame_->pitch);
  SDL_SetRenderDrawColor(renderer_, letterbox_.r, letterbox_.g, letterbox_.b, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_.get(), nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

Color SdlScreen::pixel(int x, int y) const {
  cairo_surface_flush(cairo_surface_.get());
  const auto* row = static_cast<const uint8_t*>(frame_->pixels) + y * frame_->pitch;
  uint32_t v = reinterpret_cast<const uint32_t*>(row)[x];
  return Color{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

bool SdlScreen::save_bmp(const std::string& path) const {
  cairo_surface_flush(cairo_surface_.get());
  return SDL_SaveBMP(frame_.get(), path.c_str()) == 0;
}

// ---------------------------------------------------------------------------
// SdlMedia

std::string SdlMedia::platform_identifier() const {
#if defined(_WIN32)
  return "win32";
#elif defined(__APPLE__)
  return "darwin";
#elif defined(__linux__)
  return "linux";
#else
  return SDL_GetPlatform();
#endif
}

std::string SdlMedia::resource_base_dir() const {
  std::unique_ptr<char, Deleter<void, SDL_free>> base(SDL_GetBasePath());
  if (!base) return ".";
  std::string dir(base.get());
  while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  return dir;
}

std::optional<std::string> SdlMedia::user_data_dir() {
  std::unique_ptr<char, Deleter<void, SDL_free>> pref(SDL_GetPrefPath("boralmi", "boralmi"));
  if (!pref) return std::nullopt;
  return std::string(pref.get());
}

void SdlMedia::init() {
  if (initialised_) return;
  // The game needs video and events only; no sound is played.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  // Each frame takes every pending event; without this SDL may leave events
  // that arrived during the frame's polling for the next frame.
  SDL_SetHint(SDL_HINT_POLL_SENTINEL, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    throw sdl_failure("cannot start SDL");
  }
  if (TTF_WasInit() == 0 && TTF_Init() != 0) throw sdl_failure("cannot start SDL_ttf");
  initialised_ = true;
}

std::optional<std::pair<int, int>> SdlMedia::desktop_size() {
  SDL_DisplayMode mode;
  if (SDL_GetCurrentDisplayMode(0, &mode) != 0) return std::nullopt;
  return std::pair{mode.w, mode.h};
}

Screen& SdlMedia::open_window(int width, int height, std::string_view caption, bool resizable) {
  init();
  Uint32 flags = SDL_WINDOW_SHOWN;
  if (resizable) flags |= SDL_WINDOW_RESIZABLE;
  const std::string title(caption);
  window_.reset(SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 width, height, flags));
  if (!window_) throw sdl_failure("cannot open the window");
  renderer_.reset(SDL_CreateRenderer(window_.get(), -1, 0));
  if (!renderer_) renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
  if (!renderer_) throw sdl_failure("cannot create a renderer");
  // The logical screen keeps its size; the picture is scaled to the window and
  // pointer positions come back in logical pixels.
  SDL_RenderSetLogicalSize(renderer_.get(), width, height);
  screen_ = std::make_unique<SdlScreen>(renderer_.get(), width, height);
  last_frame_ = SDL_GetPerformanceCounter();
  return *screen_;
}

Key key_from_sdl(SDL_Keycode code) {
  switch (code) {
    case SDLK_i: return Key::kI;
    case SDLK_ESCAPE: return Key::kEscape;
    case SDLK_LEFT: return Key::kLeft;
    case SDLK_RIGHT: return Key::kRight;
    case SDLK_UP: return Key::kUp;
    case SDLK_DOWN: return Key::kDown;
    case SDLK_SPACE: return Key::kSpace;
    case SDLK_RETURN: return Key::kReturn;
    case SDLK_KP_ENTER: return Key::kKeypadEnter;
    default: return Key::kOther;
  }
}

bool SdlMedia::poll_event(InputEvent& event) {
  SDL_Event e;
  if (SDL_PollEvent(&e) == 0) return false;
  event = InputEvent{};
  switch (e.type) {
    case SDL_QUIT:
      event.type = InputEvent::Type::kQuit;
      break;
    case SDL_KEYDOWN:
      event = InputEvent::key_down(key_from_sdl(e.key.keysym.sym), e.key.repeat != 0);
      break;
    case SDL_MOUSEBUTTONDOWN:
      // A touch also arrives as its own finger event; its mouse copy is dropped.
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      event = InputEvent::mouse_down({e.button.x, e.button.y}, e.button.button);
      break;
    case SDL_FINGERDOWN:
      event = InputEvent::finger_down(e.tfinger.x, e.tfinger.y);
      break;
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
      int amount = e.wheel.y;
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) amount = -amount;
      event = InputEvent::wheel(amount);
      break;
    }
    default:
      break;
  }
  return true;
}

void SdlMedia::wait_frame(int fps) {
  const uint64_t freq = SDL_GetPerformanceFrequency();
  const uint64_t period = freq / static_cast<uint64_t>(std::max(1, fps));
  const uint64_t target = last_frame_ + period;
  const uint64_t now = SDL_GetPerformanceCounter();
  if (now < target) SDL_Delay(static_cast<Uint32>((target - now) * 1000 / freq));
  // Frames keep their rhythm; after a long stall they do not rush to catch up.
  last_frame_ = (now > target + period) ? now : target;
}

void SdlMedia::shutdown() {
  screen_.reset();
  renderer_.reset();
  window_.reset();
  if (initialised_) {
    if (TTF_WasInit() != 0) TTF_Quit();
    SDL_Quit();
    initialised_ = false;
  }
}

}  // namespace boralmi::sdl
