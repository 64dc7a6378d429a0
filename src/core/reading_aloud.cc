/*
 * Keeps the switch in memory and in the device's settings, and passes sentences to the speech
 * service only while it is on and a voice is available.
 */
#include "core/reading_aloud.h"

namespace boralmi {
namespace {

// The remembered switch of reading aloud: "on" or "off".
constexpr std::string_view kReadingSetting = "reading";

}  // namespace

// A missing setting compares unequal to "on", so it means off.
ReadingAloud::ReadingAloud(Media& media)
    : media_(media), switched_on_(media.load_setting(kReadingSetting) == "on") {}

ReadingSwitch ReadingAloud::menu_switch() const {
  switch (media_.speech().state()) {
    case VoiceState::kNoService:
      return ReadingSwitch::kNone;
    case VoiceState::kReady:
      return switched_on_ ? ReadingSwitch::kOn : ReadingSwitch::kOff;
    case VoiceState::kFailed:
      return switched_on_ ? ReadingSwitch::kStopped : ReadingSwitch::kPlace;
    // A remembered "on" does not show here, but switched_on_ keeps it for kReady.
    case VoiceState::kWaiting:
    case VoiceState::kNoVoice:
      return ReadingSwitch::kPlace;
  }
  return ReadingSwitch::kNone;
}

bool ReadingAloud::set(bool on) {
  if (!offered()) return false;
  switched_on_ = on;
  media_.save_setting(kReadingSetting, on ? "on" : "off");
  // Cancelled directly: silence() does nothing once switched_on_ is false.
  if (!on) media_.speech().cancel();
  return true;
}

void ReadingAloud::read(const std::vector<std::string>& sentences) {
  if (on()) media_.speech().speak(sentences);
}

void ReadingAloud::silence() {
  if (on()) media_.speech().cancel();
}

}  // namespace boralmi
