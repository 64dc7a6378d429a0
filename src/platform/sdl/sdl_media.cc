#include "platform/sdl/sdl_media.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>
#include <string>

#include "platform/platform_utils.h"

namespace boralmi {

// The desktop build.
const bool IS_WEB_PLATFORM = false;

}  // namespace boralmi

namespace boralmi::sdl {
namespace {

void set_source(cairo_t* cr, Color c, double alpha = 1.0) {
  cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, alpha);
}

std::runtime_error sdl_failure(const char* what) {
  return std::runtime_error(std::string(what) + ": " + SDL_GetError());
}

bool overlaps(const Rect& a, const Rect& b) {
  return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

Rect united(const Rect& a, const Rect& b) {
  const int x = std::min(a.x, b.x);
  const int y = std::min(a.y, b.y);
  return {x, y, std::max(a.right(), b.right()) - x, std::max(a.bottom(), b.bottom()) - y};
}

Rect intersected(const Rect& a, const Rect& b) {
  const int x = std::max(a.x, b.x);
  const int y = std::max(a.y, b.y);
  return {x, y, std::max(0, std::min(a.right(), b.right()) - x),
          std::max(0, std::min(a.bottom(), b.bottom()) - y)};
}

int64_t area(const Rect& r) { return static_cast<int64_t>(r.width) * r.height; }

// Every pixel a call can change, within the screen `bounds`: antialiased
// edges reach at most one pixel past the shape's outline.
Rect reach(const FrameOp& op, const Rect& bounds) {
  Rect r = bounds;
  switch (op.kind) {
    case FrameOp::Kind::kFill:
    case FrameOp::Kind::kWhiteLayer:
      break;
    case FrameOp::Kind::kImage:
      r = op.rect;
      break;
    case FrameOp::Kind::kFillRounded:
    case FrameOp::Kind::kOutline:
      r = {op.rect.x - 1, op.rect.y - 1, op.rect.width + 2, op.rect.height + 2};
      break;
    case FrameOp::Kind::kPolyline: {
      int left = op.points.front().x, right = left, top = op.points.front().y, bottom = top;
      for (const Point& p : op.points) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
      }
      const int pad = (op.line_width + 1) / 2 + 1;  // round caps and joins
      r = {left - pad, top - pad, right - left + 2 * pad, bottom - top + 2 * pad};
      break;
    }
  }
  return intersected(r, bounds);
}

// What the desktop needs of SDL: video and events only, no sound is played.
constexpr Uint32 kSubsystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER;

// At most this many separate areas are kept; more are joined into one.
constexpr size_t kMaxAreas = 24;

// The pixels an outline can change: a band along its rectangle's edges as
// wide as its line, and the four corner squares its arcs stay within, as
// eight pieces that do not overlap; its whole reach when the band and
// corners fill most of the rectangle.
std::vector<Rect> outline_reach(const FrameOp& op, const Rect& bounds) {
  const Rect r{op.rect.x - 1, op.rect.y - 1, op.rect.width + 2, op.rect.height + 2};
  const int band = op.line_width + 2;
  const int corner = std::max(op.radius, op.line_width) + 2;
  if (4 * corner >= std::min(r.width, r.height)) return {intersected(r, bounds)};
  const int inner_w = r.width - 2 * corner;
  const int inner_h = r.height - 2 * corner;
  std::vector<Rect> pieces{
      {r.x, r.y, corner, corner},  // corners
      {r.right() - corner, r.y, corner, corner},
      {r.x, r.bottom() - corner, corner, corner},
      {r.right() - corner, r.bottom() - corner, corner, corner},
      {r.x + corner, r.y, inner_w, band},  // edges
      {r.x + corner, r.bottom() - band, inner_w, band},
      {r.x, r.y + corner, band, inner_h},
      {r.right() - band, r.y + corner, band, inner_h},
  };
  for (Rect& piece : pieces) piece = intersected(piece, bounds);
  return pieces;
}

// Adds `r` to `areas`, joining every area it overlaps (and those the join
// then overlaps), so that the areas never overlap one another.
void add_area(std::vector<Rect>& areas, Rect r) {
  if (r.width <= 0 || r.height <= 0) return;
  for (bool joined = true; joined;) {
    joined = false;
    for (size_t i = 0; i < areas.size(); ++i) {
      if (overlaps(areas[i], r)) {
        r = united(areas[i], r);
        areas.erase(areas.begin() + static_cast<ptrdiff_t>(i));
        joined = true;
        break;
      }
    }
  }
  areas.push_back(r);
  if (areas.size() > kMaxAreas) {
    Rect all = areas.front();
    for (const Rect& a : areas) all = united(all, a);
    areas.assign(1, all);
  }
}

// The areas where `next` may differ from `shown`. Calls are paired in order
// (the equal runs at both ends, then position by position where both middles
// have the same length); a pixel outside every unpaired or unequal call's
// reach meets the same calls in the same order in both frames, so it is
// unchanged. Returns the whole screen when that is simpler.
std::vector<Rect> damaged_areas(const std::vector<FrameOp>& shown, const std::vector<FrameOp>& next,
                                const Rect& bounds) {
  size_t head = 0;
  while (head < shown.size() && head < next.size() && shown[head] == next[head]) ++head;
  size_t tail = 0;
  while (tail < shown.size() - head && tail < next.size() - head &&
         shown[shown.size() - 1 - tail] == next[next.size() - 1 - tail]) {
    ++tail;
  }
  std::vector<Rect> areas;
  const size_t old_end = shown.size() - tail;
  const size_t new_end = next.size() - tail;
  const bool paired = old_end - head == new_end - head;
  auto add_call = [&](const FrameOp& op) {
    if (op.kind == FrameOp::Kind::kOutline) {
      for (const Rect& strip : outline_reach(op, bounds)) add_area(areas, strip);
    } else {
      add_area(areas, reach(op, bounds));
    }
  };
  for (size_t i = head; i < old_end; ++i) {
    if (paired && shown[i] == next[i]) continue;
    add_call(shown[i]);
  }
  for (size_t i = head; i < new_end; ++i) {
    if (paired && shown[i] == next[i]) continue;
    add_call(next[i]);
  }
  int64_t damaged = 0;
  for (const Rect& a : areas) damaged += area(a);
  // Over half the screen, a whole redraw costs about as much and copies in one piece.
  if (2 * damaged > area(bounds)) return {bounds};
  return areas;
}

constexpr double kPi = std::numbers::pi;

// A rounded rectangle's path, clockwise from its top right arc.
void rounded_path(cairo_t* cr, double x, double y, double w, double h, double radius) {
  const double r = std::clamp(radius, 0.0, std::min(w, h) / 2.0);
  cairo_new_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
  cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
  cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
  cairo_close_path(cr);
}

// How a rounded panel or outline is drawn: the path cairo fills or strokes,
// and the side of the square at each corner outside which every pixel the
// call covers is covered whole (0 when the call is not split into pieces).
struct RoundedShape {
  double path_x, path_y, path_w, path_h, path_radius;
  double line_width = 0;
  int corner = 0;
};

RoundedShape rounded_shape(const FrameOp& op) {
  const Rect& rect = op.rect;
  RoundedShape shape{static_cast<double>(rect.x), static_cast<double>(rect.y),
                     static_cast<double>(rect.width), static_cast<double>(rect.height), 0};
  double reach = 0;  // how far from the rectangle's sides the corners' curves go
  if (op.kind == FrameOp::Kind::kFillRounded) {
    shape.path_radius = std::clamp<double>(op.radius, 0.0, std::min(shape.path_w, shape.path_h) / 2.0);
    reach = shape.path_radius;
  } else {
    // The line lies inside the rectangle, as a border does.
    const double lw = std::min<double>(op.line_width, std::min(rect.width, rect.height) / 2.0);
    const double half = lw / 2.0;
    shape.path_x += half;
    shape.path_y += half;
    shape.path_w -= lw;
    shape.path_h -= lw;
    shape.path_radius =
        std::clamp(std::max(0.0, op.radius - half), 0.0, std::min(shape.path_w, shape.path_h) / 2.0);
    shape.line_width = lw;
    reach = std::max(shape.path_radius + half, lw);
    if (lw != std::floor(lw)) return shape;  // its sides would not be whole pixels
  }
  const int corner = static_cast<int>(std::ceil(reach));
  // Splitting pays only where whole sides remain between the corners.
  if (corner <= 0 || 2 * corner >= rect.width || 2 * corner >= rect.height) {
    if (op.kind == FrameOp::Kind::kFillRounded && corner == 0) shape.corner = -1;  // a plain box
    return shape;
  }
  shape.corner = corner;
  return shape;
}

// What cairo's image backend makes of a pixel that an opaque colour `src`
// covers by `a` (0-255): each channel (s * a + d * (255 - a)) / 255, rounded
// as cairo rounds it, two channels at a time.
uint32_t lerp_pixel(uint32_t src, uint8_t a, uint32_t dst) {
  constexpr uint32_t kRedBlue = 0x00ff00ff;
  constexpr uint32_t kHalf = 0x007f007f;
  auto times = [](uint32_t v, uint32_t m) {
    const uint32_t t = (v & kRedBlue) * m + kHalf;
    return ((t + ((t >> 8) & kRedBlue)) >> 8) & kRedBlue;
  };
  auto plus = [](uint32_t p, uint32_t q) {
    uint32_t t = p + q;
    t |= 0x01000100 - ((t >> 8) & kRedBlue);  // saturated
    return t & kRedBlue;
  };
  const uint32_t inverse = 255u - a;
  return plus(times(src, a), times(dst, inverse)) | plus(times(src >> 8, a), times(dst >> 8, inverse)) << 8;
}

// What SDL 2's x86 blitter (the one SDL_BlitSurface takes for these surfaces)
// makes of a pixel `d` under a pixel of colour `color` (0x00RRGGBB) and
// coverage `a`: each colour channel (c * a >> 8) + (d * (255 - a) >> 8), the
// alpha channel (a * 255 >> 8) + (d * (255 - a) >> 8); `d` itself where `a`
// is 0 and the colour, opaque, where it is 255. `source` is the first term, by
// coverage (line_terms).
std::array<uint32_t, 256> line_terms(uint32_t color) {
  std::array<uint32_t, 256> terms{};
  for (uint32_t a = 0; a < 256; ++a) {
    const uint32_t r = ((color >> 16) & 0xffu) * a >> 8;
    const uint32_t g = ((color >> 8) & 0xffu) * a >> 8;
    const uint32_t b = (color & 0xffu) * a >> 8;
    terms[a] = (a * 255u >> 8) << 24 | r << 16 | g << 8 | b;
  }
  return terms;
}

uint32_t under_coverage(uint32_t source, uint32_t a, uint32_t d) {
  constexpr uint32_t kRedBlue = 0x00ff00ff;
  const uint32_t inverse = 255u - a;
  const uint32_t red_blue = (((d & kRedBlue) * inverse) >> 8) & kRedBlue;
  const uint32_t alpha_green = (((d >> 8) & kRedBlue) * inverse) & ~kRedBlue;
  return source + (alpha_green | red_blue);  // no channel carries: each sum stays below 256
}

// Blends `line`, placed at (x, y), into the ARGB `pixels` within `r` (inside
// both the line and the pixels), with its colour's `terms` (line_terms):
// only each row's span is visited, eight coverages at a time where they are
// all nil or all whole.
void blend_line(const RenderedLine& line, const std::array<uint32_t, 256>& terms, int x, int y, const Rect& r,
                uint8_t* pixels, int pitch) {
  const uint32_t opaque = 0xff000000u | line.color;
  for (int row = r.y; row < r.bottom(); ++row) {
    const RenderedLine::Span span = line.rows[static_cast<size_t>(row - y)];
    const int begin = std::max(r.x, x + span.begin);
    const int end = std::min(r.right(), x + span.end);
    if (begin >= end) continue;
    const uint8_t* coverage = line.coverage.data() + static_cast<ptrdiff_t>(row - y) * line.width - x;
    auto* dst = reinterpret_cast<uint32_t*>(pixels + row * pitch);
    auto blend = [&](int from, int to) {
      for (int col = from; col < to; ++col) {
        const uint32_t a = coverage[col];
        if (a == 0xff) {
          dst[col] = opaque;
        } else if (a != 0) {
          dst[col] = under_coverage(terms[a], a, dst[col]);
        }
      }
    };
    int col = begin;
    for (; col + 8 <= end; col += 8) {
      uint64_t eight = 0;
      std::memcpy(&eight, coverage + col, sizeof eight);
      if (eight == 0) continue;
      if (eight == ~uint64_t{0}) {
        std::fill(dst + col, dst + col + 8, opaque);
        continue;
      }
      // The lowest bit of each byte that is not nil; those pixels alone are visited.
      uint64_t set = eight | eight >> 4;
      set |= set >> 2;
      set |= set >> 1;
      set &= 0x0101010101010101u;
      while (set != 0) {
        const int i = col + std::countr_zero(set) / 8;
        set &= set - 1;
        const uint32_t a = coverage[i];
        dst[i] = a == 0xff ? opaque : under_coverage(terms[a], a, dst[i]);
      }
    }
    blend(col, end);
  }
}

// A piece of a split call: a rectangle it covers whole (corner < 0), or one of
// its corner squares (0 top left, 1 top right, 2 bottom right, 3 bottom left).
struct RoundedPiece {
  Rect rect;
  int corner;
};

// The pieces of a split call; they do not overlap. A panel is the box between
// its corners' rows, and two between its corners' columns; an outline its
// four sides between the corners, each as wide as its line.
std::vector<RoundedPiece> rounded_pieces(const FrameOp& op, const RoundedShape& shape) {
  const Rect& r = op.rect;
  if (shape.corner < 0) return {{r, -1}};
  const int c = shape.corner;
  std::vector<RoundedPiece> pieces{
      {{r.x, r.y, c, c}, 0},
      {{r.right() - c, r.y, c, c}, 1},
      {{r.right() - c, r.bottom() - c, c, c}, 2},
      {{r.x, r.bottom() - c, c, c}, 3},
  };
  if (op.kind == FrameOp::Kind::kFillRounded) {
    pieces.push_back({{r.x + c, r.y, r.width - 2 * c, c}, -1});
    pieces.push_back({{r.x, r.y + c, r.width, r.height - 2 * c}, -1});
    pieces.push_back({{r.x + c, r.bottom() - c, r.width - 2 * c, c}, -1});
  } else {
    const int lw = static_cast<int>(shape.line_width);
    pieces.push_back({{r.x + c, r.y, r.width - 2 * c, lw}, -1});
    pieces.push_back({{r.x + c, r.bottom() - lw, r.width - 2 * c, lw}, -1});
    pieces.push_back({{r.x, r.y + c, lw, r.height - 2 * c}, -1});
    pieces.push_back({{r.right() - lw, r.y + c, lw, r.height - 2 * c}, -1});
  }
  return pieces;
}

}  // namespace

// ---------------------------------------------------------------------------
// SdlScreen

SdlScreen::SdlScreen(SDL_Renderer* renderer, int width, int height)
    : renderer_(renderer), width_(width), height_(height) {
  own_frame_.reset(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888));
  if (!own_frame_) throw sdl_failure("cannot create the frame surface");
  SDL_SetSurfaceBlendMode(own_frame_.get(), SDL_BLENDMODE_NONE);
  draw_into(own_frame_.get());
  // With blending off the frame's alpha never reaches the window, so cairo's
  // ARGB32 pixels serve as XRGB8888 too: a window in that format then gets the
  // texture row by row, where an ARGB8888 texture is converted pixel by pixel.
  const Uint32 window_format = SDL_GetWindowPixelFormat(SDL_RenderGetWindow(renderer_));
  const Uint32 texture_format =
      window_format == SDL_PIXELFORMAT_RGB888 ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_ARGB8888;
  texture_.reset(SDL_CreateTexture(renderer_, texture_format, SDL_TEXTUREACCESS_STREAMING, width, height));
  if (!texture_) throw sdl_failure("cannot create the frame texture");
  SDL_SetTextureBlendMode(texture_.get(), SDL_BLENDMODE_NONE);
  SDL_RendererInfo info;
  software_renderer_ =
      SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  retarget();
}

void SdlScreen::draw_into(SDL_Surface* target) {
  cairo_.reset();
  cairo_surface_.reset(cairo_image_surface_create_for_data(
      static_cast<unsigned char*>(target->pixels), CAIRO_FORMAT_ARGB32, width_, height_, target->pitch));
  if (cairo_surface_status(cairo_surface_.get()) != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error("cannot create the drawing surface");
  }
  cairo_.reset(cairo_create(cairo_surface_.get()));
  frame_ = target;
  frame_pixels_ = target->pixels;
  frame_pitch_ = target->pitch;
}

bool SdlScreen::retarget() {
  SDL_Surface* target = own_frame_.get();
  if (window_keeps_pixels()) {
    // SDL's software renderer draws into this surface and presents it; it
    // keeps its pixels until the window is resized (an event that marks the
    // screen dirty). Cairo's ARGB32 serves as the window's XRGB8888 too.
    SDL_Surface* window = SDL_GetWindowSurface(SDL_RenderGetWindow(renderer_));
    if (window != nullptr && window->w == width_ && window->h == height_ &&
        (window->format->format == SDL_PIXELFORMAT_RGB888 ||
         window->format->format == SDL_PIXELFORMAT_ARGB8888)) {
      target = window;
    }
  }
  if (target == frame_ && target->pixels == frame_pixels_ && target->pitch == frame_pitch_) return false;
  draw_into(target);
  record_.mark_dirty();  // what the new target holds is not the frame on show
  return true;
}

void SdlScreen::fill(Color color) { record_.fill(color); }

void SdlScreen::draw_image(const TextImage& image, int x, int y) {
  const auto* sdl_image = dynamic_cast<const SdlTextImage*>(&image);
  if (sdl_image == nullptr || sdl_image->line() == nullptr) return;
  record_.image(sdl_image->line(), {x, y, image.width(), image.height()});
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
  if (retarget()) rasterized_ = 0;
  const std::vector<FrameOp>& calls = record_.pending();
  for (; rasterized_ < calls.size(); ++rasterized_) rasterize(calls[rasterized_]);
  cairo_surface_flush(cairo_surface_.get());
}

void SdlScreen::rasterize(const FrameOp& op, const Rect* within) {
  cairo_t* cr = cairo_.get();
  // Limits cairo to `within` until the matching cairo_restore.
  auto clip_within = [&] {
    cairo_save(cr);
    if (within != nullptr) {
      cairo_new_path(cr);
      cairo_rectangle(cr, within->x, within->y, within->width, within->height);
      cairo_clip(cr);
    }
  };
  switch (op.kind) {
    case FrameOp::Kind::kFill:
      letterbox_ = op.color;
      clip_within();
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      set_source(cr, op.color);
      cairo_paint(cr);
      cairo_restore(cr);
      break;
    case FrameOp::Kind::kImage: {
      cairo_surface_flush(cairo_surface_.get());
      const Rect bounds{0, 0, width_, height_};
      const Rect r = intersected(op.rect, within != nullptr ? intersected(*within, bounds) : bounds);
      if (r.width <= 0 || r.height <= 0) break;
      if (op.image->surface) {
        // More than one colour: SDL blends it, within its own clip (it knows nothing of cairo's).
        SDL_Rect dst{op.rect.x, op.rect.y, op.rect.width, op.rect.height};
        const SDL_Rect clip{r.x, r.y, r.width, r.height};
        SDL_SetClipRect(frame_, &clip);
        SDL_SetSurfaceBlendMode(op.image->surface.get(), SDL_BLENDMODE_BLEND);
        SDL_BlitSurface(op.image->surface.get(), nullptr, frame_, &dst);
        SDL_SetClipRect(frame_, nullptr);
      } else {
        blend_line(*op.image, terms_of(op.image->color), op.rect.x, op.rect.y, r,
                   static_cast<uint8_t*>(frame_->pixels), frame_->pitch);
      }
      cairo_surface_mark_dirty_rectangle(cairo_surface_.get(), r.x, r.y, r.width, r.height);
      break;
    }
    case FrameOp::Kind::kFillRounded:
    case FrameOp::Kind::kOutline:
      rasterize_rounded(op, within);
      break;
    case FrameOp::Kind::kPolyline:
      clip_within();  // the caps and joins are this call's own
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
      clip_within();
      set_source(cr, Color{255, 255, 255}, op.alpha / 255.0);
      cairo_paint(cr);
      cairo_restore(cr);
      break;
  }
}

void SdlScreen::rasterize_rounded(const FrameOp& op, const Rect* within) {
  cairo_t* cr = cairo_.get();
  set_source(cr, op.color);
  const RoundedShape shape = rounded_shape(op);
  if (shape.corner == 0) {
    // Not split: the whole path, limited to `within`.
    cairo_save(cr);
    if (within != nullptr) {
      cairo_new_path(cr);
      cairo_rectangle(cr, within->x, within->y, within->width, within->height);
      cairo_clip(cr);
    }
    if (op.kind == FrameOp::Kind::kFillRounded) {
      rounded_path(cr, op.rect.x, op.rect.y, op.rect.width, op.rect.height, op.radius);
      cairo_fill(cr);
    } else {
      rounded_path(cr, shape.path_x, shape.path_y, shape.path_w, shape.path_h, shape.path_radius);
      cairo_set_line_width(cr, shape.line_width);
      cairo_stroke(cr);
    }
    cairo_restore(cr);
    return;
  }
  for (const RoundedPiece& piece : rounded_pieces(op, shape)) {
    const Rect r = within != nullptr ? intersected(piece.rect, *within) : piece.rect;
    if (r.width <= 0 || r.height <= 0) continue;
    cairo_new_path(cr);
    if (piece.corner < 0) {  // wholly covered: a pixel-aligned box, filled exactly
      cairo_rectangle(cr, r.x, r.y, r.width, r.height);
      cairo_fill(cr);
      continue;
    }
    // The corner of the same shape drawn small, laid on this one's corner.
    const Corners& corners = corners_of(op, shape.corner);
    const bool right = piece.corner == 1 || piece.corner == 2;
    const bool bottom = piece.corner >= 2;
    const int mask_x = right ? op.rect.right() - corners.size : op.rect.x;
    const int mask_y = bottom ? op.rect.bottom() - corners.size : op.rect.y;
    cairo_surface_flush(cairo_surface_.get());
    const unsigned char* mask = cairo_image_surface_get_data(corners.mask.get());
    const int stride = cairo_image_surface_get_stride(corners.mask.get());
    const uint32_t pixel = 0xff000000u | static_cast<uint32_t>(op.color.r) << 16 |
                           static_cast<uint32_t>(op.color.g) << 8 | op.color.b;
    for (int y = r.y; y < r.bottom(); ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(frame_->pixels) + y * frame_->pitch);
      const unsigned char* coverage = mask + (y - mask_y) * stride - mask_x;
      for (int x = r.x; x < r.right(); ++x) {
        const uint8_t a = coverage[x];
        if (a == 0xff) {
          row[x] = pixel;
        } else if (a != 0) {
          row[x] = lerp_pixel(pixel, a, row[x]);
        }
      }
    }
    cairo_surface_mark_dirty_rectangle(cairo_surface_.get(), r.x, r.y, r.width, r.height);
  }
}

const SdlScreen::Corners& SdlScreen::corners_of(const FrameOp& op, int corner) {
  const CornerKey key{op.kind, op.radius, op.line_width};
  auto found = corners_.find(key);
  if (found != corners_.end()) return found->second;
  // Cairo gives the pixels of a corner the same coverage whatever the length
  // of the sides; filled or stroked whole and unclipped (a clip makes cairo's
  // stroker cut joins and curves differently), a square of the same radius
  // and line width gives each corner's coverage exactly.
  if (corners_.size() >= kMaxCorners) corners_.clear();
  const int size = 2 * corner + 2;
  Corners corners{CairoSurfacePtr(cairo_image_surface_create(CAIRO_FORMAT_A8, size, size)), size};
  CairoPtr cr(cairo_create(corners.mask.get()));
  FrameOp square = op;
  square.rect = {0, 0, size, size};
  const RoundedShape small = rounded_shape(square);
  rounded_path(cr.get(), small.path_x, small.path_y, small.path_w, small.path_h, small.path_radius);
  if (op.kind == FrameOp::Kind::kFillRounded) {
    cairo_fill(cr.get());
  } else {
    cairo_set_line_width(cr.get(), small.line_width);
    cairo_stroke(cr.get());
  }
  cairo_surface_flush(corners.mask.get());
  return corners_.emplace(key, std::move(corners)).first->second;
}

const std::array<uint32_t, 256>& SdlScreen::terms_of(uint32_t color) {
  auto found = line_terms_.find(color);
  if (found != line_terms_.end()) return found->second;
  if (line_terms_.size() >= kMaxCorners) line_terms_.clear();
  return line_terms_.emplace(color, line_terms(color)).first->second;
}

void SdlScreen::rasterize_all(const std::vector<FrameOp>& calls) {
  // A white layer over a screen filled with one colour and drawn on: every
  // pixel no call below the layer reaches is still that colour, and becomes
  // the same colour under the layer, so it is filled with it at once; the
  // layer is laid only over what the calls below it reach.
  const auto layer = std::find_if(calls.begin(), calls.end(),
                                  [](const FrameOp& op) { return op.kind == FrameOp::Kind::kWhiteLayer; });
  const bool below_is_drawn =
      layer != calls.end() && calls.front().kind == FrameOp::Kind::kFill &&
      std::none_of(calls.begin() + 1, layer, [](const FrameOp& op) {
        return op.kind == FrameOp::Kind::kFill || op.kind == FrameOp::Kind::kWhiteLayer;
      });
  if (!below_is_drawn) {
    for (const FrameOp& op : calls) rasterize(op);
    return;
  }
  const Rect bounds{0, 0, width_, height_};
  std::vector<Rect> reached;
  for (auto op = calls.begin() + 1; op != layer; ++op) add_area(reached, reach(*op, bounds));
  // The ground colour under the layer, as cairo makes it: the layer laid over one pixel of it.
  const FrameOp& fill = calls.front();
  const Rect first{0, 0, 1, 1};
  rasterize(fill, &first);
  rasterize(*layer, &first);
  cairo_surface_flush(cairo_surface_.get());
  const uint32_t layered = *static_cast<const uint32_t*>(frame_->pixels);
  FrameOp ground = fill;
  ground.color = {static_cast<uint8_t>(layered >> 16), static_cast<uint8_t>(layered >> 8),
                  static_cast<uint8_t>(layered)};
  if ((layered >> 24) != 0xff) {  // not opaque: cannot be painted as a colour; lay the layer everywhere
    for (const FrameOp& op : calls) rasterize(op);
    return;
  }
  rasterize(ground);
  letterbox_ = fill.color;
  for (const Rect& a : reached) rasterize(fill, &a);
  for (auto op = calls.begin() + 1; op != layer; ++op) rasterize(*op);
  for (const Rect& a : reached) rasterize(*layer, &a);
  for (auto op = layer + 1; op != calls.end(); ++op) rasterize(*op);
}

void SdlScreen::rasterize_within(const std::vector<FrameOp>& calls, const std::vector<Rect>& areas) {
  const Rect bounds{0, 0, width_, height_};
  for (const FrameOp& op : calls) {
    const Rect box = reach(op, bounds);
    // Each area by itself: cairo then scans only the rows of that area.
    for (const Rect& a : areas) {
      if (overlaps(a, box)) rasterize(op, &a);
    }
  }
  cairo_surface_flush(cairo_surface_.get());
}

bool SdlScreen::window_keeps_pixels() const {
  int w = 0, h = 0;
  return software_renderer_ && SDL_GetRendererOutputSize(renderer_, &w, &h) == 0 && w == width_ &&
         h == height_;
}

bool SdlScreen::frame_covers_window() const {
  int w = 0, h = 0;
  return SDL_GetRendererOutputSize(renderer_, &w, &h) == 0 &&
         static_cast<int64_t>(w) * height_ == static_cast<int64_t>(h) * width_;
}

void SdlScreen::show(const std::vector<Rect>* areas) {
  SDL_Window* window = SDL_RenderGetWindow(renderer_);
  if (frame_ != own_frame_.get()) {
    // Drawn straight into the window's surface: nothing to upload or copy.
    if (areas == nullptr) {
      SDL_UpdateWindowSurface(window);
    } else {
      std::vector<SDL_Rect> rects;
      for (const Rect& a : *areas) rects.push_back({a.x, a.y, a.width, a.height});
      SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size()));
    }
    return;
  }
  if (areas == nullptr) {
    SDL_UpdateTexture(texture_.get(), nullptr, frame_->pixels, frame_->pitch);
  } else {
    for (const Rect& a : *areas) {
      const SDL_Rect r{a.x, a.y, a.width, a.height};
      const auto* first = static_cast<const uint8_t*>(frame_->pixels) + a.y * frame_->pitch + a.x * 4;
      SDL_UpdateTexture(texture_.get(), &r, first, frame_->pitch);
    }
  }
  if (areas != nullptr && window_keeps_pixels()) {
    for (const Rect& a : *areas) {
      const SDL_Rect r{a.x, a.y, a.width, a.height};
      SDL_RenderCopy(renderer_, texture_.get(), &r, &r);
    }
  } else {
    if (!frame_covers_window()) {
      SDL_SetRenderDrawColor(renderer_, letterbox_.r, letterbox_.g, letterbox_.b, 255);
      SDL_RenderClear(renderer_);
    }
    SDL_RenderCopy(renderer_, texture_.get(), nullptr, nullptr);
  }
  SDL_RenderPresent(renderer_);
}

void SdlScreen::present() {
  if (retarget()) rasterized_ = 0;
  const size_t done = rasterized_;
  rasterized_ = 0;
  // frame_ holds the frame on show; where only a few calls differ, only the
  // areas they cover are drawn again. A frame whose calls were already drawn
  // in part (a pixel was read), or that does not begin by filling the
  // screen, or follows lost window contents, is drawn in full.
  const std::vector<FrameOp>& next = record_.pending();
  const Rect bounds{0, 0, width_, height_};
  std::vector<Rect> areas;
  const bool in_full =
      done > 0 || record_.dirty() || next.empty() || next.front().kind != FrameOp::Kind::kFill;
  if (!in_full) areas = damaged_areas(record_.shown(), next, bounds);
  if (!record_.finish()) {
    // The same frame again: the window already shows it. Calls drawn for a
    // pixel read are completed, so that frame_ holds the whole frame on show.
    if (done > 0) {
      const std::vector<FrameOp>& shown = record_.shown();
      for (size_t i = done; i < shown.size(); ++i) rasterize(shown[i]);
      cairo_surface_flush(cairo_surface_.get());
    }
    return;
  }
  const std::vector<FrameOp>& calls = record_.shown();
  if (in_full || (areas.size() == 1 && areas.front() == bounds)) {
    if (done == 0) {
      rasterize_all(calls);
    } else {
      for (size_t i = done; i < calls.size(); ++i) rasterize(calls[i]);
    }
    cairo_surface_flush(cairo_surface_.get());
    show(nullptr);
    return;
  }
  if (areas.empty()) return;  // the calls that differ lie outside the screen
  rasterize_within(calls, areas);
  show(&areas);
  ++partial_frames_;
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

SdlMedia::SdlMedia(SpeechLimits speech_limits) : speech_limits_(speech_limits) {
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
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  // The frame is drawn in memory and presented only when it changes, so SDL's
  // software renderer is enough; it starts in a third of the time and without
  // the tens of megabytes a GPU driver (or its software stand-in) would load.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Each frame takes every pending event; without this SDL may leave events
  // that arrived during the frame's polling for the next frame.
  SDL_SetHint(SDL_HINT_POLL_SENTINEL, "0");
  // SDL's subsystems and SDL_ttf count their starts: each media object takes
  // one of each and gives it back at shutdown, so one shutting down leaves
  // another's fonts open.
  if (SDL_InitSubSystem(kSubsystems) != 0) throw sdl_failure("cannot start SDL");
  if (TTF_Init() != 0) {
    const std::runtime_error failure = sdl_failure("cannot start SDL_ttf");
    SDL_QuitSubSystem(kSubsystems);
    throw failure;
  }
  // Typing is taken only while a text field is open: the input method must not
  // catch the game's keys.
  SDL_StopTextInput();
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
    case SDLK_h:
      return Key::kH;
    case SDLK_s:
      return Key::kS;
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
    case SDLK_BACKSPACE:
      return Key::kBackspace;
    case SDLK_TAB:
      return Key::kTab;
    case SDLK_m:
      return Key::kM;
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
    case SDL_TEXTINPUT:
      event = InputEvent::text_input(e.text.text);
      break;
    case SDL_TEXTEDITING:
      event = InputEvent::text_input(e.edit.text, true);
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

void SdlMedia::start_text_input(const Rect& area) {
  // The input method's window goes beside the field, in window pixels.
  SDL_Rect rect{area.x, area.y, area.width, area.height};
  if (renderer_) {
    int left = 0, top = 0, right = 0, bottom = 0;
    SDL_RenderLogicalToWindow(renderer_.get(), static_cast<float>(area.x), static_cast<float>(area.y), &left,
                              &top);
    SDL_RenderLogicalToWindow(renderer_.get(), static_cast<float>(area.right()),
                              static_cast<float>(area.bottom()), &right, &bottom);
    rect = {left, top, right - left, bottom - top};
  }
  SDL_SetTextInputRect(&rect);
  SDL_StartTextInput();
}

void SdlMedia::stop_text_input() { SDL_StopTextInput(); }

Speech& SdlMedia::speech() {
  if (!speech_) speech_ = std::make_unique<SpeechDispatcher>(speech_limits_);
  return *speech_;
}

void SdlMedia::shutdown() {
  speech_.reset();
  screen_.reset();
  renderer_.reset();
  window_.reset();
  if (initialised_) {
    TTF_Quit();
    SDL_QuitSubSystem(kSubsystems);
    if (SDL_WasInit(0) == 0) SDL_Quit();  // the last user: what SDL keeps besides
    initialised_ = false;
  }
}

}  // namespace boralmi::sdl
