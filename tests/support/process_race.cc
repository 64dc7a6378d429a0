#include "support/process_race.h"

#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <random>
#include <vector>

namespace {

// Set only in the processes of a race.
int flock_jitter_us = 0;
std::minstd_rand jitter_random;

// Sleeps a random 0 to flock_jitter_us microseconds.
void jitter() {
  const long wait_us = std::uniform_int_distribution<long>(0, flock_jitter_us)(jitter_random);
  const timespec wait{0, wait_us * 1000};
  ::nanosleep(&wait, nullptr);
}

}  // namespace

// Every flock(2) of a test program comes here (the definition takes the place of
// the C library's). Outside a race it is the plain system call.
extern "C" int flock(int fd, int operation) noexcept {
  if (flock_jitter_us > 0) jitter();
  return static_cast<int>(::syscall(SYS_flock, fd, operation));
}

namespace boralmi {
namespace {

// One page of memory shared with the forked processes.
class SharedPage {
 public:
  SharedPage() : memory_(::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0)) {}
  ~SharedPage() {
    if (valid()) ::munmap(memory_, 4096);
  }
  SharedPage(const SharedPage&) = delete;
  SharedPage& operator=(const SharedPage&) = delete;
  bool valid() const { return memory_ != MAP_FAILED; }
  int& first_int() { return *static_cast<int*>(memory_); }

 private:
  void* memory_;
};

// The body of one racing process; never returns.
[[noreturn]] void run_racer(int process, int processes, int rounds, int jitter_us, unsigned seed,
                            std::atomic_ref<int> arrived,
                            const std::function<bool(int round, int process)>& step) {
  flock_jitter_us = jitter_us;
  jitter_random.seed(seed + static_cast<unsigned>(process));
  int failed_round = -1;
  for (int round = 0; round < rounds; ++round) {
    // The barrier: every process keeps arriving, even after a failed step, so none waits forever.
    arrived.fetch_add(1);
    while (arrived.load() < processes * (round + 1)) ::sched_yield();
    jitter();
    if (!step(round, process) && failed_round < 0) failed_round = round;
  }
  if (failed_round >= 0) std::fprintf(stderr, "process %d: step failed in round %d\n", process, failed_round);
  std::fflush(stderr);
  ::_exit(failed_round < 0 ? 0 : 1);
}

}  // namespace

std::string race_processes(int processes, int rounds, int jitter_us, unsigned seed,
                           const std::function<bool(int round, int process)>& step) {
  SharedPage page;
  if (!page.valid()) return "mmap failed";
  std::atomic_ref<int> arrived(page.first_int());
  arrived.store(0);
  std::vector<pid_t> children;
  for (int process = 0; process < processes; ++process) {
    const pid_t child = ::fork();
    if (child == 0) run_racer(process, processes, rounds, jitter_us, seed, arrived, step);
    if (child < 0) {
      for (pid_t started : children) ::kill(started, SIGKILL);
      for (pid_t started : children) ::waitpid(started, nullptr, 0);
      return "fork failed";
    }
    children.push_back(child);
  }
  std::string failure;
  std::vector<bool> reaped(children.size(), false);
  for (size_t left = children.size(); left > 0;) {
    int status = 0;
    const pid_t ended = ::waitpid(-1, &status, 0);
    if (ended < 0) return failure.empty() ? "waitpid failed" : failure;
    const auto found = std::find(children.begin(), children.end(), ended);
    if (found == children.end()) continue;  // not one of the racers
    --left;
    reaped[static_cast<size_t>(found - children.begin())] = true;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) continue;
    const std::string name = "process " + std::to_string(found - children.begin());
    if (WIFEXITED(status)) {
      if (failure.empty()) failure = name + " reported a failed step";
      continue;
    }
    if (failure.empty()) failure = name + " ended by signal " + std::to_string(WTERMSIG(status));
    // It misses the barrier from now on, and the others would wait for it forever.
    for (size_t i = 0; i < children.size(); ++i) {
      if (!reaped[i]) ::kill(children[i], SIGKILL);
    }
  }
  return failure;
}

}  // namespace boralmi
