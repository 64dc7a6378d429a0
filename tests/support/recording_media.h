// A recording implementation of the media interface for tests.
//
// RecordingScreen keeps every drawing operation in order as a plain struct;
// RecordingFont measures every UTF-8 code point as `char_width` pixels and
// renders images that remember their text and colour, so a test can read
// back exactly what was drawn where.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/media.h"

namespace boralmi {
// Readable values in GoogleTest failure messages.
void PrintTo(const Color& c, std::ostream* os);
void PrintTo(const Rect& r, std::ostream* os);
void PrintTo(const Point& p, std::ostream* os);

// Operations a RecordingScreen records, one struct per Screen call.
struct FillOp {
  Color color;
  friend bool operator==(const FillOp&, const FillOp&) = default;
};

// A drawn image. `text` and `color` are those it was rendered with; an image
// of another kind than RecordingTextImage leaves them empty.
struct ImageOp {
  std::string text;
  Color color;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  Rect rect() const { return {x, y, width, height}; }
  int centerx() const { return rect().centerx(); }
  int centery() const { return rect().centery(); }
  friend bool operator==(const ImageOp&, const ImageOp&) = default;
};

struct RoundedRectOp {
  Rect rect;
  Color color;
  int radius = 0;
  friend bool operator==(const RoundedRectOp&, const RoundedRectOp&) = default;
};

struct OutlineOp {
  Rect rect;
  Color color;
  int radius = 0;
  int line_width = 0;
  friend bool operator==(const OutlineOp&, const OutlineOp&) = default;
};

struct PolylineOp {
  std::vector<Point> points;
  Color color;
  int line_width = 0;
  friend bool operator==(const PolylineOp&, const PolylineOp&) = default;
};

struct WhiteLayerOp {
  uint8_t alpha = 0;
  friend bool operator==(const WhiteLayerOp&, const WhiteLayerOp&) = default;
};

using DrawOp = std::variant<FillOp, ImageOp, RoundedRectOp, OutlineOp, PolylineOp, WhiteLayerOp>;

std::ostream& operator<<(std::ostream& os, const FillOp& op);
std::ostream& operator<<(std::ostream& os, const ImageOp& op);
std::ostream& operator<<(std::ostream& os, const RoundedRectOp& op);
std::ostream& operator<<(std::ostream& os, const OutlineOp& op);
std::ostream& operator<<(std::ostream& os, const PolylineOp& op);
std::ostream& operator<<(std::ostream& os, const WhiteLayerOp& op);
std::ostream& operator<<(std::ostream& os, const DrawOp& op);

// A rendered line that remembers what it shows.
class RecordingTextImage final : public TextImage {
 public:
  RecordingTextImage(std::string text, Color color, int width, int height)
      : text_(std::move(text)), color_(color), width_(width), height_(height) {}
  int width() const override { return width_; }
  int height() const override { return height_; }
  const std::string& text() const { return text_; }
  Color color() const { return color_; }

 private:
  std::string text_;
  Color color_;
  int width_;
  int height_;
};

// A Screen of a given size that records every call.
class RecordingScreen final : public Screen {
 public:
  explicit RecordingScreen(int width = 1440, int height = 900) : width_(width), height_(height) {}

  int width() const override { return width_; }
  int height() const override { return height_; }
  void fill(Color color) override;
  void draw_image(const TextImage& image, int x, int y) override;
  void fill_rounded_rect(const Rect& rect, Color color, int radius) override;
  void outline_rounded_rect(const Rect& rect, Color color, int radius, int line_width) override;
  void stroke_polyline(const std::vector<Point>& points, Color color, int line_width) override;
  void white_layer(uint8_t alpha) override;
  void present() override { ++present_count_; }
  void resize(int width, int height) {
    width_ = width;
    height_ = height;
  }

  // Every drawing operation since construction or the last clear(), in order.
  const std::vector<DrawOp>& ops() const { return ops_; }
  // The recorded operations of one kind, in order.
  template <typename Op>
  std::vector<Op> all() const {
    std::vector<Op> out;
    for (const DrawOp& op : ops_) {
      if (const Op* o = std::get_if<Op>(&op)) out.push_back(*o);
    }
    return out;
  }
  // The drawn images, with their texts and positions.
  std::vector<ImageOp> texts() const { return all<ImageOp>(); }
  // Only the texts of the drawn images, in order.
  std::vector<std::string> text_strings() const;
  // The first drawn image showing exactly `text`, if any.
  std::optional<ImageOp> find_text(std::string_view text) const;
  // The first two drawn images that share a pixel, if any.
  std::optional<std::pair<ImageOp, ImageOp>> first_overlap() const;
  int present_count() const { return present_count_; }
  // Forgets the recorded operations (not the present count), e.g. between frames.
  void clear() { ops_.clear(); }

 private:
  int width_;
  int height_;
  std::vector<DrawOp> ops_;
  int present_count_ = 0;
};

// Counts the code points of UTF-8 text; a stray continuation byte counts as none.
int utf8_length(std::string_view text);

// A Font with controlled metrics: every UTF-8 code point is `char_width`
// pixels wide; images are as wide as measure() and `image_height` tall
// (the line size unless set). It keeps a log of measured and rendered texts.
class RecordingFont final : public Font {
 public:
  explicit RecordingFont(int char_width = 10, int line_size = 50, int pixel_size = 40)
      : char_width_(char_width), line_size_(line_size), pixel_size_(pixel_size), image_height_(line_size) {}

  std::unique_ptr<TextImage> render(std::string_view text, Color color) const override;
  int measure(std::string_view text) const override;
  int line_size() const override { return line_size_; }
  int pixel_size() const override { return pixel_size_; }

  void set_image_height(int h) { image_height_ = h; }
  int char_width() const { return char_width_; }
  // Where the font came from, e.g. "file:/a/b.ttf" from RecordingFontSource.
  std::string origin;

  const std::vector<std::string>& measured() const { return measured_; }
  const std::vector<std::string>& rendered() const { return rendered_; }
  void clear_log() const {
    measured_.clear();
    rendered_.clear();
  }

 private:
  int char_width_;
  int line_size_;
  int pixel_size_;
  int image_height_;
  mutable std::vector<std::string> measured_;
  mutable std::vector<std::string> rendered_;
};

// A FontSource whose files and families are whatever the test says. Fonts
// it opens are RecordingFonts of pixel size `size`, char width size / 2,
// line size size * 5 / 4, with `origin` "file:<path>", "family:<name>" or
// "default".
class RecordingFontSource final : public FontSource {
 public:
  struct Request {
    std::string kind;  // "file", "family" or "default"
    std::string name;  // the path or family; empty for "default"
    int size = 0;
    friend bool operator==(const Request&, const Request&) = default;
  };

  // open_file succeeds only for these paths.
  std::set<std::string> readable_files;
  // open_family fails (nullptr) for these families; all others succeed.
  std::set<std::string> failing_families;

  std::unique_ptr<Font> open_file(const std::string& path, int size) override;
  std::unique_ptr<Font> open_family(const std::string& family, int size) override;
  std::unique_ptr<Font> open_default(int size) override;

  // Every call, in order.
  const std::vector<Request>& requests() const { return requests_; }

 private:
  std::vector<Request> requests_;
};

std::ostream& operator<<(std::ostream& os, const RecordingFontSource::Request& r);

}  // namespace boralmi
