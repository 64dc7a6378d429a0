#include "support/recording_media.h"

namespace boralmi {

void PrintTo(const Color& c, std::ostream* os) {
  *os << "rgb(" << int{c.r} << ", " << int{c.g} << ", " << int{c.b} << ")";
}

void PrintTo(const Rect& r, std::ostream* os) {
  *os << "Rect(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

void PrintTo(const Point& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }

namespace {

std::ostream& operator<<(std::ostream& os, const Color& c) {
  PrintTo(c, &os);
  return os;
}

std::ostream& operator<<(std::ostream& os, const Rect& r) {
  PrintTo(r, &os);
  return os;
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const FillOp& op) { return os << "fill " << op.color; }

std::ostream& operator<<(std::ostream& os, const ImageOp& op) {
  return os << "image \"" << op.text << "\" " << op.color << " at (" << op.x << ", " << op.y << ") size "
            << op.width << "x" << op.height;
}

std::ostream& operator<<(std::ostream& os, const RoundedRectOp& op) {
  return os << "rounded rect " << op.rect << " " << op.color << " radius " << op.radius;
}

std::ostream& operator<<(std::ostream& os, const OutlineOp& op) {
  return os << "outline " << op.rect << " " << op.color << " radius " << op.radius << " width "
            << op.line_width;
}

std::ostream& operator<<(std::ostream& os, const PolylineOp& op) {
  os << "polyline";
  for (const Point& p : op.points) os << " (" << p.x << ", " << p.y << ")";
  return os << " " << op.color << " width " << op.line_width;
}

std::ostream& operator<<(std::ostream& os, const WhiteLayerOp& op) {
  return os << "white layer alpha " << int{op.alpha};
}

std::ostream& operator<<(std::ostream& os, const DrawOp& op) {
  std::visit([&os](const auto& o) { os << o; }, op);
  return os;
}

std::ostream& operator<<(std::ostream& os, const RecordingFontSource::Request& r) {
  return os << r.kind << "(" << r.name << ", " << r.size << ")";
}

void RecordingScreen::fill(Color color) { ops_.emplace_back(FillOp{color}); }

void RecordingScreen::draw_image(const TextImage& image, int x, int y) {
  ImageOp op{.x = x, .y = y, .width = image.width(), .height = image.height()};
  if (const auto* recorded = dynamic_cast<const RecordingTextImage*>(&image)) {
    op.text = recorded->text();
    op.color = recorded->color();
  }
  ops_.emplace_back(std::move(op));
}

void RecordingScreen::fill_rounded_rect(const Rect& rect, Color color, int radius) {
  ops_.emplace_back(RoundedRectOp{rect, color, radius});
}

void RecordingScreen::outline_rounded_rect(const Rect& rect, Color color, int radius, int line_width) {
  ops_.emplace_back(OutlineOp{rect, color, radius, line_width});
}

void RecordingScreen::stroke_polyline(const std::vector<Point>& points, Color color, int line_width) {
  ops_.emplace_back(PolylineOp{points, color, line_width});
}

void RecordingScreen::white_layer(uint8_t alpha) { ops_.emplace_back(WhiteLayerOp{alpha}); }

std::optional<std::pair<ImageOp, ImageOp>> RecordingScreen::first_overlap() const {
  const std::vector<ImageOp> images = texts();
  for (size_t i = 0; i < images.size(); ++i) {
    for (size_t j = i + 1; j < images.size(); ++j) {
      const Rect a = images[i].rect(), b = images[j].rect();
      if (a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom()) {
        return std::pair{images[i], images[j]};
      }
    }
  }
  return std::nullopt;
}

std::vector<std::string> RecordingScreen::text_strings() const {
  std::vector<std::string> out;
  for (const ImageOp& op : texts()) out.push_back(op.text);
  return out;
}

std::optional<ImageOp> RecordingScreen::find_text(std::string_view text) const {
  for (const DrawOp& op : ops_) {
    const auto* image = std::get_if<ImageOp>(&op);
    if (image != nullptr && image->text == text) return *image;
  }
  return std::nullopt;
}

int utf8_length(std::string_view text) {
  int n = 0;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

std::unique_ptr<TextImage> RecordingFont::render(std::string_view text, Color color) const {
  rendered_.emplace_back(text);
  return std::make_unique<RecordingTextImage>(std::string(text), color, char_width_ * utf8_length(text),
                                              image_height_);
}

int RecordingFont::measure(std::string_view text) const {
  measured_.emplace_back(text);
  return char_width_ * utf8_length(text);
}

namespace {

std::unique_ptr<Font> make_font(std::string origin, int size) {
  auto font = std::make_unique<RecordingFont>(size / 2, size * 5 / 4, size);
  font->origin = std::move(origin);
  return font;
}

}  // namespace

std::unique_ptr<Font> RecordingFontSource::open_file(const std::string& path, int size) {
  requests_.push_back({"file", path, size});
  if (!readable_files.contains(path)) return nullptr;
  return make_font("file:" + path, size);
}

std::unique_ptr<Font> RecordingFontSource::open_family(const std::string& family, int size) {
  requests_.push_back({"family", family, size});
  if (failing_families.contains(family)) return nullptr;
  return make_font("family:" + family, size);
}

std::unique_ptr<Font> RecordingFontSource::open_default(int size) {
  requests_.push_back({"default", "", size});
  return make_font("default", size);
}

}  // namespace boralmi
