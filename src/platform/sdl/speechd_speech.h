// Reading aloud on the desktop through Speech Dispatcher. Its client library
// (libspeechd.so.2) is loaded when the program runs, not linked: a machine
// without it, without the daemon, or without a Korean voice runs the game as
// before, with no switch to turn reading on.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/media.h"

namespace boralmi::sdl {

class SpeechDispatcher final : public Speech {
 public:
  // Starts connecting in the background (the daemon may have to be spawned
  // first, which takes seconds); until then, and when that fails, no voice is
  // available. The game never waits for it, nor does its end.
  SpeechDispatcher();
  ~SpeechDispatcher() override;
  SpeechDispatcher(const SpeechDispatcher&) = delete;
  SpeechDispatcher& operator=(const SpeechDispatcher&) = delete;

  bool available() override;
  void speak(const std::vector<std::string>& sentences) override;
  void cancel() override;

 private:
  // What the connecting thread and this object share: the connection, once
  // made, and whether this object is gone.
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace boralmi::sdl
