#include "core/loop_pace.h"

namespace boralmi {

LoopEvent frame_event(bool did_something, bool timer_running) {
  return did_something || timer_running ? LoopEvent::kBusyFrame : LoopEvent::kIdleFrame;
}

LoopOrders next_loop_pace(LoopPace pace, LoopEvent event) {
  LoopOrders orders{.next = pace};
  switch (event) {
    case LoopEvent::kBusyFrame:
    case LoopEvent::kWake:
      if (!pace.resting) break;
      orders.next = {.resting = false, .timer_set = false};
      orders.clear_timer = pace.timer_set;
      orders.resume_display_frames = true;
      break;
    case LoopEvent::kEarlyLook:
      // Only a timer looks in while resting: it must be set again, or the loop never looks again.
      if (!pace.resting) break;
      [[fallthrough]];
    case LoopEvent::kIdleFrame:
      orders.next = {.resting = true, .timer_set = true};
      orders.pause_display_frames = !pace.resting;
      orders.set_timer = !pace.timer_set;
      break;
    case LoopEvent::kPollTimer:
      orders.next.timer_set = false;
      break;
  }
  return orders;
}

}  // namespace boralmi
