#include "platform/sdl/sdl_media.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "platform/sdl/sdl_environment.h"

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
  texture_.reset(
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height));
  if (!texture_) throw sdl_failure("cannot create the frame texture");
  SDL_SetTextureBlendMode(texture_.get(), SDL_BLENDMODE_NONE);
}

void SdlScreen::fill(Color color) { record_.fill(color); }

void SdlScreen::draw_image(const TextImage& image, int x, int y) {
  const auto* sdl_image = dynamic_cast<const SdlTextImage*>(&image);
  if (sdl_image == nullptr || sdl_image->surface() == nullptr) return;
  record_.image(sdl_image->shared_surface(), {x, y, image.width(), image.height()});
}

void SdlScreen::fill_rounded_rect(const Rect& rect, Color color, int radius) {
  record_.fill_rounded_rect(rect, color, radius);
}

void SdlScreen::outline_rounded_rect(const Rect& rect, Color color, int radius, int line_width) {
  record_.outline_rounded_rect(rect, color, radius, line_width);
}

void SdlScreen::stroke_polyline(const std::vector<Point>& points, Color color, int line_width) {
  record_.stroke_polyline(points, color, line_width);
}

void SdlScreen::white_layer(uint8_t alpha) { record_.white_layer(alpha); }

void SdlScreen::rasterize() {
  const std::vector<FrameOp>& calls = record_.pending();
  for (; rasterized_ < calls.size(); ++rasterized_) rasterize(calls[rasterized_]);
  cairo_surface_flush(cairo_surface_.get());
}

void SdlScreen::rasterize(const FrameOp& op) {
  cairo_t* cr = cairo_.get();
  switch (op.kind) {
    case FrameOp::Kind::kFill:
      letterbox_ = op.color;
      cairo_save(cr);
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      set_source(cr, op.color);
      cairo_paint(cr);
      cairo_restore(cr);
      break;
    case FrameOp::Kind::kImage: {
      cairo_surface_flush(cairo_surface_.get());
      SDL_Rect dst{op.rect.x, op.rect.y, op.rect.width, op.rect.height};
      SDL_SetSurfaceBlendMode(op.image.get(), SDL_BLENDMODE_BLEND);
      SDL_BlitSurface(op.image.get(), nullptr, frame_.get(), &dst);
      cairo_surface_mark_dirty(cairo_surface_.get());
      break;
    }
    case FrameOp::Kind::kFillRounded:
      rounded_path(op.rect.x, op.rect.y, op.rect.width, op.rect.height, op.radius);
      set_source(cr, op.color);
      cairo_fill(cr);
      break;
    case FrameOp::Kind::kOutline: {
      // The line lies inside the rectangle, as a border does.
      const double lw = std::min<double>(op.line_width, std::min(op.rect.width, op.rect.height) / 2.0);
      const double half = lw / 2.0;
      rounded_path(op.rect.x + half, op.rect.y + half, op.rect.width - lw, op.rect.height - lw,
                   std::max(0.0, op.radius - half));
      set_source(cr, op.color);
      cairo_set_line_width(cr, lw);
      cairo_stroke(cr);
      break;
    }
    case FrameOp::Kind::kPolyline:
      cairo_save(cr);  // the caps and joins are this call's own
      cairo_new_path(cr);
      cairo_move_to(cr, op.points.front().x, op.points.front().y);
      for (size_t i = 1; i < op.points.size(); ++i) cairo_line_to(cr, op.points[i].x, op.points[i].y);
      set_source(cr, op.color);
      cairo_set_line_width(cr, op.line_width);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      cairo_stroke(cr);
      cairo_restore(cr);
      break;
    case FrameOp::Kind::kWhiteLayer:
      set_source(cr, Color{255, 255, 255}, op.alpha / 255.0);
      cairo_paint(cr);
      break;
  }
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

void SdlScreen::present() {
  const size_t done = rasterized_;
  rasterized_ = 0;
  if (!record_.finish()) return;  // the same frame again: the window already shows it
  const std::vector<FrameOp>& calls = record_.shown();
  for (size_t i = done; i < calls.size(); ++i) rasterize(calls[i]);
  cairo_surface_flush(cairo_surface_.get());
  SDL_UpdateTexture(texture_.get(), nullptr, frame_->pixels, frame_->pitch);
  SDL_SetRenderDrawColor(renderer_, letterbox_.r, letterbox_.g, letterbox_.b, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_.get(), nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

Color SdlScreen::pixel(int x, int y) {
  rasterize();
  const auto* row = static_cast<const uint8_t*>(frame_->pixels) + y * frame_->pitch;
  uint32_t v = reinterpret_cast<const uint32_t*>(row)[x];
  return Color{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

std::vector<uint32_t> SdlScreen::pixels() {
  rasterize();
  std::vector<uint32_t> out(static_cast<size_t>(width_) * static_cast<size_t>(height_));
  for (int y = 0; y < height_; ++y) {
    const auto* row =
        reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(frame_->pixels) + y * frame_->pitch);
    std::copy(row, row + width_, out.begin() + static_cast<ptrdiff_t>(y) * width_);
  }
  return out;
}

bool SdlScreen::save_bmp(const std::string& path) {
  rasterize();
  return SDL_SaveBMP(frame_.get(), path.c_str()) == 0;
}

// ---------------------------------------------------------------------------
// SdlMedia

Size window_size_within(int width, int height, int room_width, int room_height) {
  if (width <= room_width && height <= room_height) return {width, height};
  const double scale =
      std::min(static_cast<double>(room_width) / width, static_cast<double>(room_height) / height);
  return {std::max(1, static_cast<int>(width * scale)), std::max(1, static_cast<int>(height * scale))};
}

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

SdlMedia::SdlMedia() {
  std::unique_ptr<char, Deleter<void, SDL_free>> base(SDL_GetBasePath());
  layout_ = locate_install(base ? base.get() : ".");
}

std::string SdlMedia::resource_base_dir() const { return layout_.resource_dir.string(); }

std::optional<std::string> SdlMedia::user_data_dir() {
  // Follows XDG_DATA_HOME (~/.local/share/boralmi/boralmi); SDL creates the folder.
  std::unique_ptr<char, Deleter<void, SDL_free>> pref(SDL_GetPrefPath("boralmi", "boralmi"));
  if (!pref) return std::nullopt;
  std::string dir(pref.get());
  while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  return dir;
}

std::string SdlMedia::log_dir(std::string_view name) {
  if (layout_.installed) {
    if (auto dir = user_data_dir()) return *dir;
  }
  return Media::log_dir(name);
}

void SdlMedia::init() {
  if (initialised_) return;
  setup_media_environment(platform_identifier());
  // The game needs video and events only; no sound is played.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  // The frame is drawn in memory and presented only when it changes, so SDL's
  // software renderer is enough; it starts in a third of the time and without
  // the tens of megabytes a GPU driver (or its software stand-in) would load.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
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
  // Opened within the display's usable area, then fitted again once the
  // window manager's frame around it is known.
  Size size{width, height};
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
    size = window_size_within(width, height, usable.w, usable.h);
  window_.reset(SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                                 size.height, flags));
  if (!window_) throw sdl_failure("cannot open the window");
  fit_window_to_display(width, height);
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

void SdlMedia::fit_window_to_display(int width, int height) {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(std::max(0, SDL_GetWindowDisplayIndex(window_.get())), &usable) != 0) return;
  // The window manager's frame (title bar, borders) is known once the window exists; 0 without one.
  int top = 0, left = 0, bottom = 0, right = 0;
  SDL_GetWindowBordersSize(window_.get(), &top, &left, &bottom, &right);
  const Size fitted = window_size_within(width, height, usable.w - left - right, usable.h - top - bottom);
  int shown_width = 0, shown_height = 0;
  SDL_GetWindowSize(window_.get(), &shown_width, &shown_height);
  if (fitted.width == shown_width && fitted.height == shown_height) return;
  SDL_SetWindowSize(window_.get(), fitted.width, fitted.height);
  SDL_SetWindowPosition(window_.get(), usable.x + left + (usable.w - left - right - fitted.width) / 2,
                        usable.y + top + (usable.h - top - bottom - fitted.height) / 2);
}

Key key_from_sdl(SDL_Keycode code) {
  switch (code) {
    case SDLK_i:
      return Key::kI;
    case SDLK_r:
      return Key::kR;
    case SDLK_ESCAPE:
      return Key::kEscape;
    case SDLK_LEFT:
      return Key::kLeft;
    case SDLK_RIGHT:
      return Key::kRight;
    case SDLK_UP:
      return Key::kUp;
    case SDLK_DOWN:
      return Key::kDown;
    case SDLK_SPACE:
      return Key::kSpace;
    case SDLK_RETURN:
      return Key::kReturn;
    case SDLK_KP_ENTER:
      return Key::kKeypadEnter;
    default:
      return Key::kOther;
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
    case SDL_WINDOWEVENT:
      // Shown again, uncovered or rescaled: the frame must be presented anew.
      if (screen_) screen_->mark_dirty();
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      if (screen_) screen_->mark_dirty();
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
