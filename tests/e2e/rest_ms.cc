// Prints how long presses and keys rest after a change of screen, in
// milliseconds, for the desktop end-to-end script, which cannot read the
// page's payload.
#include <cstdio>

#include "core/choice_engine.h"

int main() {
  std::printf("%d\n", boralmi::INPUT_REST_MS);
  return 0;
}
