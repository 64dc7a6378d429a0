// Any sequence of input events (keys, clicks, touches of any numbers, wheel
// turns, quits) and frames through the real controller, its log in a real
// folder. The controller's rules hold after every step; the log then has one
// valid row per started session with the controller's counters.
#include <unistd.h>

#include "fuzz/fuzz_choices.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  boralmi::play_input(data, size, /*browser=*/false);
  return 0;
}
