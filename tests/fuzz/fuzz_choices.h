// The scripted player's choices taken from fuzz input; zeros once it runs out.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include "soak/scripted_game.h"

namespace boralmi {

class FuzzChoices final : public Choices {
 public:
  explicit FuzzChoices(FuzzedDataProvider& in) : in_(in) {}
  int between(int low, int high) override { return in_.ConsumeIntegralInRange(low, high); }
  double any_double() override { return in_.ConsumeFloatingPoint<double>(); }
  bool exhausted() const { return in_.remaining_bytes() == 0; }

 private:
  FuzzedDataProvider& in_;
};

// Fails the run with `what` when it is not empty.
inline void require_none(const std::string& what, const char* where) {
  if (what.empty()) return;
  std::fprintf(stderr, "%s: %s\n", where, what.c_str());
  std::abort();
}

// Plays the input's steps (quits included) on one folder per process, then
// checks the log; `browser` adds page actions through the overlay.
inline void play_input(const uint8_t* data, size_t size, bool browser) {
  static const std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      ((browser ? "boralmi-fuzz-page-" : "boralmi-fuzz-game-") + std::to_string(::getpid()));
  FuzzedDataProvider in(data, size);
  FuzzChoices choices(in);
  ScriptedGames games(dir, in.ConsumeIntegral<uint32_t>(), browser);
  for (int step = 0; step < 2000 && !choices.exhausted(); ++step) {
    games.random_step(choices, 20);
    require_none(games.violation(), "controller");
  }
  games.end();
  require_none(games.log_violation(), "session log");
}

}  // namespace boralmi
