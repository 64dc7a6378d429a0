// Reading aloud on the desktop through Speech Dispatcher. Its client library
// (libspeechd.so.2) is loaded when the program runs, not linked: a machine
// without it, without the daemon, or without a Korean voice runs the game as
// before, with no switch to turn reading on.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/media.h"

namespace boralmi::sdl {

// How long the game lets the service take before it gives reading up.
struct SpeechLimits {
  // From the first call to a Korean voice found, the daemon's own start included.
  std::chrono::milliseconds connect{10'000};
  // For each answer after that (a reading, a stop).
  std::chrono::milliseconds call{3'000};
};

// Every call to the service happens on a thread of its own, which takes the
// game's requests from a queue of one: a new request replaces one still
// waiting, as each reading stops the one before. The game's calls only look
// at or change that queue, so a service that stops answering never holds it:
// past a limit the state turns kFailed and stays so for the run.
class SpeechDispatcher final : public Speech {
 public:
  // Loads the library (kNoService without it) and starts connecting in the
  // background; kWaiting until a Korean voice is found.
  explicit SpeechDispatcher(SpeechLimits limits = {});
  // Asks the service to stop the voice and waits a moment for it, never longer.
  ~SpeechDispatcher() override;
  SpeechDispatcher(const SpeechDispatcher&) = delete;
  SpeechDispatcher& operator=(const SpeechDispatcher&) = delete;

  VoiceState state() override;
  void speak(const std::vector<std::string>& sentences) override;
  void cancel() override;

  // What the service's thread and this object share: the state, the queue,
  // and whether this object is gone.
  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace boralmi::sdl
