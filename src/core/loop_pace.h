// The browser frame loop's pace. While the player thinks, frames change
// nothing: the loop then rests, asking the browser for no display frames and
// looking in from a timer only, until input or an action of the page wakes it.
// Pure: the browser entry point carries out the orders it returns.
#pragma once

namespace boralmi {

// What just happened to the browser's frame loop.
enum class LoopEvent {
  kBusyFrame,  // a game frame that did something, or ran while a frame-counted timer runs
  kIdleFrame,  // a game frame that changed nothing, with no timer running
  kEarlyLook,  // a look before the next game frame was due
  kPollTimer,  // the resting loop's timer ran out; a look follows
  kWake,       // input on the canvas, an action of the page, the page shown again
};

// The event of a game frame: busy when it did something (input, an action,
// drawing, a state handed over) or when a frame-counted timer runs, whose
// frames change with time alone.
LoopEvent frame_event(bool did_something, bool timer_running);

struct LoopPace {
  bool resting = false;    // the browser is asked for no display frames
  bool timer_set = false;  // a timer looks in while resting
  friend bool operator==(const LoopPace&, const LoopPace&) = default;
};

// The pace after an event, and what the entry point does to reach it.
struct LoopOrders {
  LoopPace next;
  bool pause_display_frames = false;
  bool resume_display_frames = false;
  bool clear_timer = false;  // before resuming
  bool set_timer = false;    // after pausing
  friend bool operator==(const LoopOrders&, const LoopOrders&) = default;
};

// An idle frame rests the loop (and a look while resting keeps a timer set);
// a busy frame or a wake ends the rest at once.
LoopOrders next_loop_pace(LoopPace pace, LoopEvent event);

}  // namespace boralmi
