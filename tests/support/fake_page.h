// A page window for tests: the game-UI object can be missing, queues the page's
// actions, records every call and can make each operation throw.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/page.h"

namespace boralmi {

class FakePage final : public PageWindow {
 public:
  bool has_game_ui() override;
  void focus_canvas() override;
  PageValue consume_action() override;
  void set_state(const std::string& json) override;

  bool present = true;  // whether `__tavunGameUi` is set
  // The next n calls of an operation throw PageError, as a failing JavaScript call.
  int focus_failures = 0;
  int consume_failures = 0;
  int set_state_failures = 0;
  std::deque<PageValue> actions;  // handed out front first; empty gives undefined

  int lookups = 0;  // reads of `__tavunGameUi`, present or not
  // Calls the object received (none while it was missing), the thrown ones included.
  int focus_calls = 0;
  int consume_calls = 0;
  std::vector<std::string> states;  // every text handed to setState
};

}  // namespace boralmi
