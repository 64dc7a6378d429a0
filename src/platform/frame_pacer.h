#pragma once

namespace boralmi {

// Decides, at each display frame, whether the game runs one update: never more
// than `fps` a second whatever the display's refresh rate, and no burst of
// catch-up frames after the tab was hidden.
class FramePacer {
 public:
  explicit FramePacer(int fps) : period_ms_(1000.0 / fps) {}
  // True when a game frame is due at `now_ms`.
  bool due(double now_ms);

 private:
  double period_ms_;
  double next_ms_ = -1;  // when the next frame is due; -1 before the first
};

}  // namespace boralmi
