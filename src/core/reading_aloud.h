// Reading aloud: the menu's switch, remembered on this device, and the voice
// of the media's speech service. The controller owns one and says what to read
// and when the voice stops.
#pragma once

#include <string>
#include <vector>

#include "platform/media.h"
#include "ui/ui.h"

namespace boralmi {

class ReadingAloud {
 public:
  // The switch as this device remembers it; off the first time.
  explicit ReadingAloud(Media& media);
  ReadingAloud(const ReadingAloud&) = delete;
  ReadingAloud& operator=(const ReadingAloud&) = delete;

  // Whether this device has a Korean voice, so that the menu offers the switch.
  bool offered() const { return media_.speech().available(); }
  // Whether the switch is on, whatever the voice.
  bool switched_on() const { return switched_on_; }
  // Whether the game reads aloud: the switch is on and a voice is there.
  bool on() const { return switched_on_ && offered(); }
  // Whether the switch is on but the speech service stopped answering: the
  // game reads nothing more in this run, and says so where the switch and
  // "다시 듣기" stood. The switch stays on for the next run.
  bool stopped() const { return switched_on_ && media_.speech().state() == VoiceState::kFailed; }
  // How the desktop's menu shows the switch: its place is kept wherever a
  // speech service may give a voice.
  ReadingSwitch menu_switch() const;

  // The switch turned to `on`, and remembered; false when it is not offered.
  bool set(bool on);
  // Stops the voice and, while reading aloud, reads `sentences` instead.
  void read(const std::vector<std::string>& sentences);
  // Stops the voice while reading aloud.
  void silence();

 private:
  Media& media_;
  bool switched_on_;
};

}  // namespace boralmi
