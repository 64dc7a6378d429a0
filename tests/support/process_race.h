// Races real processes against each other through the file system, round after
// round, for tests of writers that share one file.
#pragma once

#include <functional>
#include <string>

namespace boralmi {

// Runs `step(round, process)` in `processes` forked processes, `rounds` times. The
// processes meet at a barrier in shared memory before each round; then each waits a
// random 0 to `jitter_us` microseconds before its step, and as long again before
// every flock(2) inside it, so the writers' steps interleave differently each round,
// even inside the short gap between two system calls of one writer. `seed` picks the
// waits. Returns "" when every step returned true, else what went wrong.
std::string race_processes(int processes, int rounds, int jitter_us, unsigned seed,
                           const std::function<bool(int round, int process)>& step);

}  // namespace boralmi
