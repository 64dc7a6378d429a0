// Rounded panels and outlines on the desktop screen, drawn in pieces (boxes
// for what they cover whole, kept coverage for their corners), against cairo
// filling or stroking each one's whole path: every pixel must be the same.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/sdl/sdl_media.h"

namespace boralmi {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr Color kBackground{250, 250, 245};

struct Shape {
  bool outline;
  Rect rect;
  int radius;
  int line_width;  // outlines only
  Color color;
};

// The shapes of a screen: radii from none to more than the rectangle holds,
// odd and even sizes and line widths, and shapes laid over one another.
std::vector<Shape> shapes(int shift) {
  std::vector<Shape> out;
  const Color colors[] = {{55, 129, 85}, {106, 110, 128}, {204, 128, 6}, {255, 255, 255}};
  int x = 4 + shift, y = 4;
  int n = 0;
  for (const int radius : {0, 1, 5, 12, 18, 40}) {
    for (const sdl::Size size : {sdl::Size{31, 21}, sdl::Size{57, 34}, sdl::Size{120, 80}}) {
      const Color c = colors[n++ % 4];
      out.push_back({false, {x, y, size.width, size.height}, radius, 0, c});
      for (const int lw : {1, 3, 4, 7}) {
        out.push_back(
            {true, {x + lw, y + lw, size.width + 2 * lw, size.height}, radius, lw, colors[n++ % 4]});
      }
      x += size.width + 20;
      if (x > kWidth - 140) {
        x = 4 + shift;
        y += 100;
      }
    }
  }
  for (const Shape& s : out) EXPECT_LE(s.rect.bottom(), kHeight) << "the shapes must fit the screen";
  return out;
}

void draw(sdl::SdlScreen& screen, const std::vector<Shape>& list) {
  screen.fill(kBackground);
  for (const Shape& s : list) {
    if (s.outline) {
      screen.outline_rounded_rect(s.rect, s.color, s.radius, s.line_width);
    } else {
      screen.fill_rounded_rect(s.rect, s.color, s.radius);
    }
  }
}

void rounded_path(cairo_t* cr, double x, double y, double w, double h, double radius) {
  constexpr double kPi = std::numbers::pi;
  const double r = std::clamp(radius, 0.0, std::min(w, h) / 2.0);
  cairo_new_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
  cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
  cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
  cairo_close_path(cr);
}

// Each shape as one cairo path, the way a border lies inside its rectangle;
// when `layer` is not 0, white of that alpha laid over the whole screen after
// them, and then the shapes of `above`.
std::vector<uint32_t> reference(const std::vector<Shape>& list, uint8_t layer = 0,
                                const std::vector<Shape>& above = {}) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  auto source = [&](Color c) { cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0); };
  source(kBackground);
  cairo_paint(cr);
  std::vector<Shape> all = list;
  all.insert(all.end(), above.begin(), above.end());
  for (size_t n = 0; n < all.size(); ++n) {
    const Shape& s = all[n];
    if (n == list.size() && layer != 0) {
      cairo_set_source_rgba(cr, 1, 1, 1, layer / 255.0);
      cairo_paint(cr);
    }
    source(s.color);
    const Rect& r = s.rect;
    if (!s.outline) {
      rounded_path(cr, r.x, r.y, r.width, r.height, s.radius);
      cairo_fill(cr);
      continue;
    }
    const double lw = std::min<double>(s.line_width, std::min(r.width, r.height) / 2.0);
    rounded_path(cr, r.x + lw / 2, r.y + lw / 2, r.width - lw, r.height - lw,
                 std::max(0.0, s.radius - lw / 2));
    cairo_set_line_width(cr, lw);
    cairo_stroke(cr);
  }
  if (above.empty() && layer != 0) {
    cairo_set_source_rgba(cr, 1, 1, 1, layer / 255.0);
    cairo_paint(cr);
  }
  cairo_surface_flush(surface);
  std::vector<uint32_t> out(static_cast<size_t>(kWidth) * kHeight);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < kHeight; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface) + y * stride);
    std::copy(row, row + kWidth, out.begin() + static_cast<ptrdiff_t>(y) * kWidth);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return out;
}

// The first pixel where two frames differ, for the failure message.
std::string first_difference(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want) {
  for (size_t i = 0; i < got.size() && i < want.size(); ++i) {
    if (got[i] != want[i]) {
      return testing::PrintToString(i % kWidth) + "," + testing::PrintToString(i / kWidth) + ": " +
             testing::PrintToString(got[i]) + " != " + testing::PrintToString(want[i]);
    }
  }
  return "sizes " + testing::PrintToString(got.size()) + " and " + testing::PrintToString(want.size());
}

class RoundedShapes : public ::testing::Test {
 protected:
  void SetUp() override {
    screen_ = static_cast<sdl::SdlScreen*>(&media_.open_window(kWidth, kHeight, "", false));
  }
  void TearDown() override { media_.shutdown(); }
  sdl::SdlMedia media_;
  sdl::SdlScreen* screen_ = nullptr;
};

TEST_F(RoundedShapes, PiecesEqualCairosWholePaths) {
  const std::vector<Shape> list = shapes(0);
  draw(*screen_, list);
  screen_->present();
  const std::vector<uint32_t> want = reference(list);
  const std::vector<uint32_t> got = screen_->pixels();
  EXPECT_EQ(got == want, true) << first_difference(got, want);
}

// A frame drawn only in its damaged areas: the areas cut through corners and
// sides, and the shapes beneath and above the moved ones are drawn again there.
TEST_F(RoundedShapes, PiecesWithinDamagedAreasEqualCairosWholePaths) {
  std::vector<Shape> list = shapes(0);
  draw(*screen_, list);
  screen_->present();
  for (const int step : {1, 2, 5}) {
    SCOPED_TRACE(step);
    // An outline and a panel move by `step` pixels; the shapes they overlap stay.
    list[6].rect.x += step;
    list[42].rect.y += step;
    const int partial = screen_->partial_frames();
    draw(*screen_, list);
    screen_->present();
    const std::vector<uint32_t> want = reference(list);
    const std::vector<uint32_t> got = screen_->pixels();
    EXPECT_EQ(got == want, true) << first_difference(got, want);
    EXPECT_EQ(screen_->partial_frames(), partial + 1) << "the frame was drawn in full";
  }
}

// A white layer over a drawn screen: where no shape below it reaches, the
// screen is filled with the ground's colour under the layer at once; the rest
// is laid over. Few shapes (much of the screen bare) and all of them, at
// alphas from the faintest to opaque, and a shape drawn above the layer.
TEST_F(RoundedShapes, WhiteLayerEqualsCairosLayerOverTheWholeScreen) {
  const std::vector<Shape> all = shapes(0);
  const std::vector<Shape> few(all.begin() + 20, all.begin() + 26);
  const std::vector<Shape> above{{false, {300, 200, 120, 70}, 18, 0, {55, 129, 85}},
                                 {true, {310, 190, 60, 90}, 12, 3, {204, 128, 6}}};
  for (const std::vector<Shape>* list : {&few, &all}) {
    for (const int alpha : {1, 100, 180, 215, 254, 255}) {
      SCOPED_TRACE(testing::Message() << list->size() << " shapes, alpha " << alpha);
      draw(*screen_, *list);
      screen_->white_layer(static_cast<uint8_t>(alpha));
      for (const Shape& s : above) {
        if (s.outline) {
          screen_->outline_rounded_rect(s.rect, s.color, s.radius, s.line_width);
        } else {
          screen_->fill_rounded_rect(s.rect, s.color, s.radius);
        }
      }
      screen_->mark_dirty();
      screen_->present();
      const std::vector<uint32_t> want = reference(*list, static_cast<uint8_t>(alpha), above);
      const std::vector<uint32_t> got = screen_->pixels();
      EXPECT_EQ(got == want, true) << first_difference(got, want);
    }
  }
}

}  // namespace
}  // namespace boralmi
