// The host page's window object as far as the game uses it: the game-UI object
// `__tavunGameUi` and its three operations. A host service like Media: the
// browser backend implements it with calls into JavaScript; tests use a fake.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "platform/media.h"

namespace boralmi {

// A JavaScript value as the program reads it: null or undefined (monostate),
// a boolean, a number, or any other value in its String(v) form.
using PageValue = std::variant<std::monostate, bool, double, std::string>;

// A call into the page could not be made or threw in JavaScript.
class PageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Every operation looks `window.__tavunGameUi` up anew; the page may set,
// replace or remove it at any time.
class PageWindow {
 public:
  virtual ~PageWindow() = default;
  // Whether the window has a `__tavunGameUi` object: a missing property, null
  // and undefined all mean that the page has none.
  virtual bool has_game_ui() = 0;
  // `__tavunGameUi.focusCanvas()`; the result is ignored.
  virtual void focus_canvas() = 0;
  // `__tavunGameUi.consumeAction()`: one pending action, or a value meaning none.
  virtual PageValue consume_action() = 0;
  // `__tavunGameUi.setState(json)`; the result is ignored.
  virtual void set_state(const std::string& json) = 0;
  // Each of the last three throws PageError when the object is missing, lacks
  // the operation, or the call throws in JavaScript.
};

// The keys the game takes from the page, by their KeyboardEvent.code, each with
// the game's key (the keypad's Enter is a key of its own, which answers
// nothing) and where the page hands it on to the game besides the canvas, which
// has every key: from anywhere on the page (the keys that open and leave the
// game's screens, and those of reading aloud; a field keeps its letters), and
// from the question's blocks. The page learns them from the payload.
struct PageKey {
  std::string_view code;
  Key key;
  bool from_anywhere;
  bool from_question;
};
inline constexpr PageKey PAGE_KEYS[] = {
    {"KeyI", Key::kI, true, false},
    {"KeyR", Key::kR, true, false},
    {"KeyH", Key::kH, true, true},
    {"KeyS", Key::kS, true, false},
    {"KeyM", Key::kM, true, false},
    {"Escape", Key::kEscape, true, true},
    {"ArrowLeft", Key::kLeft, false, true},
    {"ArrowRight", Key::kRight, false, true},
    {"ArrowUp", Key::kUp, false, true},
    {"ArrowDown", Key::kDown, false, true},
    {"Space", Key::kSpace, false, true},
    {"Enter", Key::kReturn, false, true},
    {"NumpadEnter", Key::kKeypadEnter, false, true},
};

// The game's key for a page's KeyboardEvent.code; keys the game does not use are kOther.
constexpr Key key_for_page_code(std::string_view code) {
  for (const PageKey& e : PAGE_KEYS) {
    if (e.code == code) return e.key;
  }
  return Key::kOther;
}

}  // namespace boralmi
