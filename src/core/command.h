// One thing asked of the game: a key, a press on its screen, a turn of the
// wheel, text typed into a field, or a press of one of the host page's
// controls. The desktop's input events and the page's actions become commands
// (ChoiceGame::handle_event, parse_page_action), and ChoiceGame::apply takes
// every one: which state takes which, and the half second of rest after a
// change of screen, are decided there alone.
#pragma once

#include <string>

#include "platform/geometry.h"
#include "platform/media.h"
#include "shared/answer_logger.h"
#include "ui/ui.h"

namespace boralmi {

struct Command {
  enum class Kind {
    kKey,        // `key` pressed (a held key's repeats are no commands)
    kPoint,      // a press at `at`, in logical pixels, by `input` (the mouse's left button or a finger)
    kWheel,      // the wheel turned `rows` rows down the guide (negative: up)
    kText,       // `text` typed into a field; with `composing`, the input method's composition so far
    kButton,     // `button` of the screen on show pressed; a player's at `index` in the list
    kAnswer,     // option `index` pressed by `input` (the page's option buttons)
    kStop,       // the top bar's "그만하기": asks whether the game stops
    kReadAgain,  // the top bar's "다시 듣기": the question read again
    kReading,    // the switch of reading aloud turned to `on` (the page's switch)
    kFields,     // what a player's form holds as the page sends it: `text` the name, `code` the study code
    kRecords,    // the page's store has read the records of who plays: the menu reads them again
  };
  Kind kind;
  Key key = Key::kOther;
  Point at{};
  AnswerInput input = AnswerInput::kKeyboard;
  long long rows = 0;
  ScreenButton button = ScreenButton::kStart;
  int index = -1;
  bool on = false;
  bool composing = false;
  std::string text{};
  std::string code{};

  // A press of `button` of the screen on show.
  static Command press(ScreenButton button, int index = -1) {
    return {.kind = Kind::kButton, .button = button, .index = index};
  }
  // Whether the command waits out the rest after a change of screen: every
  // key and every press does; a turn of the wheel, typed text, a form's
  // fields and the store's records do not.
  bool rests() const {
    return kind != Kind::kWheel && kind != Kind::kText && kind != Kind::kFields && kind != Kind::kRecords;
  }

  friend bool operator==(const Command&, const Command&) = default;
};

}  // namespace boralmi
