/*
 * Checks the two pure functions that decide when the loop may rest: frame_event sorts a frame into
 * busy or idle, and next_loop_pace turns the present pace and an event into the next pace and the
 * orders that lead there. A table first pins single transitions with the exact orders expected. A
 * sweep over the reachable paces then checks rules that tie the orders to the change of pace. No
 * loop or timer runs here, and the tests share no state, so their order does not matter.
 */
#include "core/loop_pace.h"

#include <gtest/gtest.h>

namespace boralmi {
namespace {

// The second argument alone makes a frame busy, so a running timer keeps the loop awake even
// through frames in which nothing happened.
TEST(LoopPace, FrameIsBusyWhenItDidSomethingOrATimerRuns) {
  EXPECT_EQ(frame_event(false, false), LoopEvent::kIdleFrame);
  EXPECT_EQ(frame_event(true, false), LoopEvent::kBusyFrame);
  EXPECT_EQ(frame_event(false, true), LoopEvent::kBusyFrame);
  EXPECT_EQ(frame_event(true, true), LoopEvent::kBusyFrame);
}

TEST(LoopPace, RestsWhenIdleAndWakesAtOnce) {
  constexpr LoopPace kAwake{};
  constexpr LoopPace kResting{.resting = true, .timer_set = true};
  // Still resting, but with no timer pending: the next look must either set a new one or wake the
  // loop.
  constexpr LoopPace kRestingTimerRun{.resting = true, .timer_set = false};
  struct Case {
    const char* name;
    LoopPace pace;
    LoopEvent event;
    LoopOrders want;
  };
  // A case names only the orders it expects; those left out must be false. Pairs missing here,
  // such as kPollTimer while awake, are met only in the sweep below.
  const Case cases[] = {
      {"awake, busy frame: goes on", kAwake, LoopEvent::kBusyFrame, {.next = kAwake}},
      {"awake, early look: goes on", kAwake, LoopEvent::kEarlyLook, {.next = kAwake}},
      {"awake, wake: nothing to do", kAwake, LoopEvent::kWake, {.next = kAwake}},
      {"awake, idle frame: rests with a timer",
       kAwake,
       LoopEvent::kIdleFrame,
       {.next = kResting, .pause_display_frames = true, .set_timer = true}},
      {"resting, timer ran out", kResting, LoopEvent::kPollTimer, {.next = kRestingTimerRun}},
      {"resting, the timer's look too early: timer again",
       kRestingTimerRun,
       LoopEvent::kEarlyLook,
       {.next = kResting, .set_timer = true}},
      {"resting, the timer's frame idle: timer again",
       kRestingTimerRun,
       LoopEvent::kIdleFrame,
       {.next = kResting, .set_timer = true}},
      {"resting, idle frame with a timer set: one timer only",
       kResting,
       LoopEvent::kIdleFrame,
       {.next = kResting}},
      {"resting, early look with a timer set", kResting, LoopEvent::kEarlyLook, {.next = kResting}},
      {"resting, the timer's frame busy: wakes",
       kRestingTimerRun,
       LoopEvent::kBusyFrame,
       {.next = kAwake, .resume_display_frames = true}},
      {"resting, input or an action: wakes, the timer cleared",
       kResting,
       LoopEvent::kWake,
       {.next = kAwake, .resume_display_frames = true, .clear_timer = true}},
      {"resting, busy frame with a timer set: wakes, the timer cleared",
       kResting,
       LoopEvent::kBusyFrame,
       {.next = kAwake, .resume_display_frames = true, .clear_timer = true}},
  };
  // The pace and each order are compared separately, so a failure names both the case and the
  // field that differs.
  for (const Case& c : cases) {
    const LoopOrders got = next_loop_pace(c.pace, c.event);
    EXPECT_EQ(got.next, c.want.next) << c.name;
    EXPECT_EQ(got.pause_display_frames, c.want.pause_display_frames) << c.name;
    EXPECT_EQ(got.resume_display_frames, c.want.resume_display_frames) << c.name;
    EXPECT_EQ(got.clear_timer, c.want.clear_timer) << c.name;
    EXPECT_EQ(got.set_timer, c.want.set_timer) << c.name;
  }
}

// Over every pace and event: the orders are exactly the changes of pace, so
// the browser's loop and timer follow the pace; and a resting loop always has
// a timer to look in, but for the moment its timer has run out.
TEST(LoopPace, OrdersFollowThePaceAndARestingLoopAlwaysLooksAgain) {
  // Written out by hand: a new LoopEvent is swept only once it is added here.
  const LoopEvent events[] = {LoopEvent::kBusyFrame, LoopEvent::kIdleFrame, LoopEvent::kEarlyLook,
                              LoopEvent::kPollTimer, LoopEvent::kWake};
  for (const bool resting : {false, true}) {
    for (const bool timer_set : {false, true}) {
      if (!resting && timer_set) continue;  // never reached: waking clears the timer
      for (const LoopEvent event : events) {
        const LoopPace pace{.resting = resting, .timer_set = timer_set};
        const LoopOrders got = next_loop_pace(pace, event);
        SCOPED_TRACE(testing::Message() << "resting " << resting << ", timer " << timer_set << ", event "
                                        << static_cast<int>(event));
        // For example, awake with an idle frame gives pause and set_timer; resting with a timer
        // and a wake gives resume and clear_timer.
        EXPECT_EQ(got.pause_display_frames, !resting && got.next.resting);
        EXPECT_EQ(got.resume_display_frames, resting && !got.next.resting);
        EXPECT_EQ(got.set_timer, !timer_set && got.next.timer_set);
        // The timer that ran out is gone by itself; any other ends by clearing it.
        EXPECT_EQ(got.clear_timer, timer_set && !got.next.timer_set && event != LoopEvent::kPollTimer);
        // kPollTimer is excepted because it leaves the loop resting without a timer until the look
        // that follows.
        if (got.next.resting && event != LoopEvent::kPollTimer) {
          EXPECT_TRUE(got.next.timer_set);
        }
        if (!got.next.resting) {
          EXPECT_FALSE(got.next.timer_set);
        }
      }
    }
  }
}

}  // namespace
}  // namespace boralmi
