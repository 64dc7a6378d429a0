// Fonts of the desktop backend: SDL2_ttf faces, found by file or through fontconfig.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/media.h"
#include "platform/sdl/sdl_handles.h"

namespace boralmi::sdl {

// A rendered line. SDL_ttf makes it in one colour with the glyphs' coverage as
// alpha, so it is kept as that colour and one coverage byte a pixel, with, row
// by row, the columns outside which the coverage is nil (found once, when the
// line is rendered: drawing it visits only those). A line of more than one
// colour keeps SDL's surface instead and is blitted by SDL.
struct RenderedLine {
  struct Span {
    int begin = 0;  // begin == end: nothing in this row
    int end = 0;
  };
  int width = 0;
  int height = 0;
  uint32_t color = 0;             // 0x00RRGGBB
  std::vector<uint8_t> coverage;  // width x height, row by row
  std::vector<Span> rows;
  SurfacePtr surface;  // only for a line of more than one colour
};

// The line SDL_ttf rendered into `surface`, kept as above; nothing when SDL
// cannot read it.
std::shared_ptr<const RenderedLine> make_rendered_line(SurfacePtr surface);

// A rendered line's pixels, shared between the font's cache, the images handed
// out and the frames that still show them.
using SharedLine = std::shared_ptr<const RenderedLine>;

// A rendered text line, or no line for an empty text.
class SdlTextImage final : public TextImage {
 public:
  SdlTextImage(SharedLine line, int width, int height)
      : line_(std::move(line)), width_(width), height_(height) {}
  int width() const override { return width_; }
  int height() const override { return height_; }
  const SharedLine& line() const { return line_; }

 private:
  SharedLine line_;
  int width_;
  int height_;
};

// Rendered lines and measured widths are kept (a bounded number of them): the
// same texts are drawn every frame, and a text's pixels never change.
class SdlFont final : public Font {
 public:
  SdlFont(TtfFontPtr font, int size) : font_(std::move(font)), size_(size) {}
  std::unique_ptr<TextImage> render(std::string_view text, Color color) const override;
  int measure(std::string_view text) const override;
  int line_size() const override { return TTF_FontLineSkip(font_.get()); }
  int pixel_size() const override { return size_; }
  // True when the face has a glyph for every code point of `text` (else it would show boxes).
  bool has_glyphs(std::string_view text) const;

 private:
  // A frame shows at most about twenty lines of one font; a rendered line of the
  // widest kind takes a few hundred kilobytes.
  static constexpr size_t kMaxCachedLines = 64;
  static constexpr size_t kMaxCachedWidths = 4096;

  TtfFontPtr font_;
  int size_;
  mutable std::unordered_map<std::string, SharedLine> rendered_;  // by colour + text
  mutable std::unordered_map<std::string, int> widths_;
};

// Where fontconfig found a face: the file and the face index inside it.
struct FaceLocation {
  std::string file;
  int index = 0;
  std::string family;
};

// Fontconfig's best match for a family name, or for the language "ko" when
// `family` is empty. Nothing when fontconfig fails or matches no file.
std::optional<FaceLocation> find_system_face(const std::string& family);

// The fontconfig family that a platform family name stands for.
std::string fontconfig_family(const std::string& platform_family);

class SdlFontSource final : public FontSource {
 public:
  std::unique_ptr<Font> open_file(const std::string& path, int size) override;
  std::unique_ptr<Font> open_family(const std::string& family, int size) override;
  std::unique_ptr<Font> open_default(int size) override;

 private:
  std::unique_ptr<Font> open_face(const FaceLocation& face, int size);
};

}  // namespace boralmi::sdl
