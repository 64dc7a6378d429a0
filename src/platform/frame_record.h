// The drawing calls of a frame, kept by a screen backend so that a frame equal
// to the one on show is neither drawn nor presented again: while the player
// thinks, every frame repeats the last one.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/geometry.h"

namespace boralmi {

// One drawing call. `Image` is what the backend keeps of a placed text image
// (compared by value: the same image at the same place is the same call).
template <typename Image>
struct DrawCall {
  enum class Kind { kFill, kImage, kFillRounded, kOutline, kPolyline, kWhiteLayer };
  Kind kind = Kind::kFill;
  Color color;
  Rect rect;  // kImage: position and size
  int radius = 0;
  int line_width = 0;
  uint8_t alpha = 0;
  std::vector<Point> points;  // kPolyline
  Image image{};
  friend bool operator==(const DrawCall&, const DrawCall&) = default;
};

// The calls of the frame being drawn, and those of the frame on show.
template <typename Image>
class FrameRecord {
 public:
  using Call = DrawCall<Image>;
  using Kind = typename Call::Kind;

  void fill(Color color) { add(Kind::kFill).color = color; }
  void image(Image image, Rect place, Color color = {}) {
    Call& call = add(Kind::kImage);
    call.color = color;
    call.rect = place;
    call.image = std::move(image);
  }
  // Empty rectangles draw nothing and are not kept.
  void fill_rounded_rect(const Rect& rect, Color color, int radius) {
    if (rect.width <= 0 || rect.height <= 0) return;
    Call& call = add(Kind::kFillRounded);
    call.color = color;
    call.rect = rect;
    call.radius = radius;
  }
  void outline_rounded_rect(const Rect& rect, Color color, int radius, int line_width) {
    if (rect.width <= 0 || rect.height <= 0 || line_width <= 0) return;
    Call& call = add(Kind::kOutline);
    call.color = color;
    call.rect = rect;
    call.radius = radius;
    call.line_width = line_width;
  }
  // Lines of fewer than two points draw nothing and are not kept.
  void stroke_polyline(const std::vector<Point>& points, Color color, int line_width) {
    if (points.size() < 2 || line_width <= 0) return;
    Call& call = add(Kind::kPolyline);
    call.color = color;
    call.line_width = line_width;
    call.points = points;
  }
  void white_layer(uint8_t alpha) { add(Kind::kWhiteLayer).alpha = alpha; }

  // The frame being drawn, call by call.
  const std::vector<Call>& pending() const { return pending_; }

  // What the screen shows was lost or changed outside these calls: the next
  // frame is drawn in full whatever it holds.
  void mark_dirty() { dirty_ = true; }
  bool dirty() const { return dirty_; }

  // Ends the frame being drawn. True when it is to be drawn: it differs from
  // the frame on show, the screen is dirty, or it does not begin by filling
  // the screen (so it is not wholly its own calls); it is then the frame on
  // show (`shown`). Either way the next frame starts empty.
  bool finish() {
    const bool self_contained = !pending_.empty() && pending_.front().kind == Kind::kFill;
    const bool draw = !self_contained || dirty_ || pending_ != shown_;
    if (draw) {
      shown_ = std::move(pending_);
      dirty_ = false;
      ++presented_;
    } else {
      ++skipped_;
    }
    pending_.clear();
    return draw;
  }

  // The frame on show, call by call.
  const std::vector<Call>& shown() const { return shown_; }

  // Frames drawn, and frames left undrawn as equal to the one on show.
  int presented_frames() const { return presented_; }
  int skipped_frames() const { return skipped_; }

 private:
  Call& add(Kind kind) {
    pending_.emplace_back();
    pending_.back().kind = kind;
    return pending_.back();
  }

  std::vector<Call> pending_;  // the frame being drawn
  std::vector<Call> shown_;    // the frame on show
  bool dirty_ = true;
  int presented_ = 0;
  int skipped_ = 0;
};

}  // namespace boralmi
