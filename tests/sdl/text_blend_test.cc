// Text lines on the desktop screen, kept as coverage and blended by the screen
// itself, against SDL_BlitSurface blending SDL_ttf's own surfaces onto the
// same pixels: every byte must be the same, in full and within damaged areas.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sdl/sdl_fonts.h"
#include "platform/sdl/sdl_media.h"

namespace boralmi {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 360;
constexpr Color kBackground{250, 250, 245};

// A line as SDL_ttf leaves it and as the screen keeps it.
struct Line {
  sdl::SurfacePtr original;
  sdl::SharedLine kept;
  int x, y;
};

sdl::SurfacePtr copy_of(SDL_Surface* surface) { return sdl::SurfacePtr(SDL_DuplicateSurface(surface)); }

Line make_line(sdl::SurfacePtr surface, int x, int y) {
  Line line{copy_of(surface.get()), nullptr, x, y};
  line.kept = sdl::make_rendered_line(std::move(surface));
  return line;
}

// One colour with every coverage from 0 to 255 along each row, shifted row by
// row, with rows and column runs left wholly transparent: what a line of text
// holds, every value of it.
sdl::SurfacePtr every_coverage(uint32_t color) {
  sdl::SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, 300, 12, 32, SDL_PIXELFORMAT_ARGB8888));
  for (int y = 0; y < s->h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x) {
      const bool clear = y == 0 || y == s->h - 1 || x < 7 || (x / 9) % 4 == 0;
      const uint32_t a = clear ? 0 : static_cast<uint32_t>((x * 7 + y * 31) % 256);
      row[x] = a << 24 | color;
    }
  }
  return s;
}

class TextLines : public ::testing::Test {
 protected:
  void SetUp() override {
    screen_ = static_cast<sdl::SdlScreen*>(&media_.open_window(kWidth, kHeight, "", false));
    font_.reset(TTF_OpenFont("/usr/share/fonts/truetype/nanum/NanumGothic.ttf", 40));
    ASSERT_NE(font_, nullptr) << TTF_GetError();
  }
  void TearDown() override {
    font_.reset();
    media_.shutdown();
  }
  sdl::SurfacePtr text(const char* utf8, Color c) {
    return sdl::SurfacePtr(TTF_RenderUTF8_Blended(font_.get(), utf8, SDL_Color{c.r, c.g, c.b, 255}));
  }
  // Panels of several colours under the lines, so that they blend over more than one background.
  void draw_ground() {
    screen_->fill(kBackground);
    screen_->fill_rounded_rect({20, 30, 300, 120}, {55, 129, 85}, 12);
    screen_->fill_rounded_rect({260, 100, 340, 200}, {20, 20, 30}, 0);
    screen_->fill_rounded_rect({0, 250, 640, 60}, {204, 128, 6}, 20);
  }
  void draw(const std::vector<Line>& lines) {
    draw_ground();
    for (const Line& l : lines) {
      screen_->draw_image(sdl::SdlTextImage(l.kept, l.kept->width, l.kept->height), l.x, l.y);
    }
  }
  // The ground, with SDL blitting the lines as SDL_ttf made them.
  std::vector<uint32_t> reference(const std::vector<Line>& lines) {
    draw_ground();
    std::vector<uint32_t> pixels = screen_->pixels();
    screen_->present();
    sdl::SurfacePtr frame(SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), kWidth, kHeight, 32, kWidth * 4,
                                                             SDL_PIXELFORMAT_ARGB8888));
    for (const Line& l : lines) {
      SDL_Rect dst{l.x, l.y, l.original->w, l.original->h};
      SDL_SetSurfaceBlendMode(l.original.get(), SDL_BLENDMODE_BLEND);
      SDL_BlitSurface(l.original.get(), nullptr, frame.get(), &dst);
    }
    return pixels;
  }
  // Real lines in several colours, every coverage in a colour with all
  // channels set, lines over lines (the frame's alpha below 255 where a line
  // blended), lines cut by the screen's edges, and a line of two colours,
  // which SDL blits.
  std::vector<Line> lines() {
    std::vector<Line> out;
    out.push_back(make_line(text("보랄미 두부 4개에 6,100원", {0, 0, 0}), 30, 40));
    out.push_back(make_line(text("어느 쪽이 더 쌀까요?", {55, 129, 85}), 200, 90));
    out.push_back(make_line(text("알 수 없다 ()", {106, 110, 128}), 230, 110));  // over the line above
    out.push_back(make_line(text("잘 하셨습니다!", {255, 255, 255}), -60, 255));
    out.push_back(make_line(text("다음 단계", {204, 128, 6}), 560, 330));
    out.push_back(make_line(every_coverage(0xc8a07fu), 20, 180));
    out.push_back(make_line(every_coverage(0xffffffu), 350, 150));
    sdl::SurfacePtr two = every_coverage(0x112233u);
    reinterpret_cast<uint32_t*>(two->pixels)[two->w + 20] = 0x80445566u;
    out.push_back(make_line(std::move(two), 100, 300));
    return out;
  }
  static std::string first_difference(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want) {
    for (size_t i = 0; i < got.size() && i < want.size(); ++i) {
      if (got[i] != want[i]) {
        return std::to_string(i % kWidth) + "," + std::to_string(i / kWidth) + ": " + std::to_string(got[i]) +
               " != " + std::to_string(want[i]);
      }
    }
    return "sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size());
  }
  sdl::SdlMedia media_;
  sdl::SdlScreen* screen_ = nullptr;
  sdl::TtfFontPtr font_;
};

TEST_F(TextLines, BlendedAsSdlBlendsThemInFullAndInDamagedAreas) {
  std::vector<Line> list = lines();
  EXPECT_NE(list.back().kept->surface, nullptr) << "a line of two colours is kept as SDL's surface";
  EXPECT_EQ(list.front().kept->surface, nullptr);
  for (const int step : {0, 1, 3, 16}) {
    SCOPED_TRACE(step);
    list[1].x += step;
    list[6].y -= step;
    // The ground is on show after this; the lines' frame differs from it only where they are.
    const std::vector<uint32_t> want = reference(list);
    const int partial = screen_->partial_frames();
    draw(list);
    screen_->present();
    EXPECT_EQ(screen_->partial_frames(), partial + 1) << "the frame was drawn in full";
    std::vector<uint32_t> got = screen_->pixels();
    EXPECT_EQ(got == want, true) << "in the damaged areas: " << first_difference(got, want);
    screen_->mark_dirty();
    draw(list);
    screen_->present();
    got = screen_->pixels();
    EXPECT_EQ(got == want, true) << "in full: " << first_difference(got, want);
  }
}

// A line's kept spans: every pixel outside its row's span is wholly transparent,
// and the span's ends are not.
TEST_F(TextLines, SpansHoldEveryVisiblePixel) {
  sdl::SurfacePtr surface = text("보랄미 가나다", {0, 0, 0});
  const sdl::SharedLine line = sdl::make_rendered_line(copy_of(surface.get()));
  ASSERT_NE(line, nullptr);
  ASSERT_EQ(line->rows.size(), static_cast<size_t>(surface->h));
  int empty_rows = 0;
  for (int y = 0; y < surface->h; ++y) {
    const auto* row =
        reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch);
    const sdl::RenderedLine::Span span = line->rows[static_cast<size_t>(y)];
    empty_rows += span.begin == span.end ? 1 : 0;
    for (int x = 0; x < surface->w; ++x) {
      const bool inside = x >= span.begin && x < span.end;
      if (!inside) {
        EXPECT_EQ(row[x] >> 24, 0u) << x << "," << y;
      }
      EXPECT_EQ(line->coverage[static_cast<size_t>(y * surface->w + x)], row[x] >> 24) << x << "," << y;
    }
    if (span.begin < span.end) {
      EXPECT_NE(row[span.begin] >> 24, 0u);
      EXPECT_NE(row[span.end - 1] >> 24, 0u);
    }
  }
  EXPECT_GT(empty_rows, 0) << "a line's height leaves rows above or below its glyphs";
}

}  // namespace
}  // namespace boralmi
