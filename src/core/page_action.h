// What the host page of the browser build asks of the game: a press of one of
// its controls, or a key it passes on. The page only forwards; which state
// takes which action is ChoiceGame::apply's.
#pragma once

#include <string>

#include "platform/media.h"
#include "shared/answer_logger.h"
#include "ui/ui.h"

namespace boralmi {

struct PageAction {
  enum class Kind {
    kStart,      // the menu's start button: a new game
    kGuide,      // the menu's guide button
    kProgress,   // the menu's past-games button
    kNext,       // the level result's next-level button
    kMenu,       // a dialog's button back to the menu
    kStop,       // the top bar's stop button: asks whether the game stops
    kResume,     // the stop question's "계속하기": the game goes on
    kEnd,        // the stop question's "그만하기": the game stops, back to the menu
    kAnswer,     // an option's button: answers it, or goes on from the feedback
    kKey,        // a key pressed on the page, for the game as on its canvas
    kReading,    // the menu's switch of reading aloud, turned on or off
    kReadAgain,  // the play screen's button that reads the question again
    kPress,      // a button of the screen on show (the menu's, the players' screens')
    kFields,     // what a player's form holds as it is sent (name, study code)
  };
  Kind kind;
  int option = -1;                             // kAnswer: the option pressed
  AnswerInput input = AnswerInput::kKeyboard;  // kAnswer: how it was pressed
  Key key = Key::kOther;                       // kKey: the key
  bool on = false;                             // kReading: the switch's new state
  ScreenButton button = ScreenButton::kStart;  // kPress: which button; `option` its index, -1 for none
  std::string name{};                          // kFields: the name as typed
  std::string code{};                          // kFields: the study code as typed
  friend bool operator==(const PageAction&, const PageAction&) = default;
};

}  // namespace boralmi
