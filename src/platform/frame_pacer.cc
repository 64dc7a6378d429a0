#include "platform/frame_pacer.h"

namespace boralmi {

bool FramePacer::due(double now_ms) {
  // A display frame a little early still counts, so jitter at 60 Hz drops no frame.
  const double tolerance = period_ms_ * 0.15;
  if (next_ms_ < 0 || now_ms - next_ms_ > period_ms_) {
    next_ms_ = now_ms + period_ms_;  // first frame, or after a stall: no catch-up burst
    return true;
  }
  if (now_ms + tolerance < next_ms_) return false;
  next_ms_ += period_ms_;
  return true;
}

}  // namespace boralmi
