// The small media interface the game draws and reads input through.
//
// Two backends implement it: SDL2 + SDL2_ttf on the desktop and Canvas 2D in
// the browser. Tests use a recording implementation. Everything is in logical
// screen pixels; a backend that shows the screen scaled maps back before the
// game sees a position.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"

namespace boralmi {

// A rendered line of text: an image with its own size.
class TextImage {
 public:
  virtual ~TextImage() = default;
  virtual int width() const = 0;
  virtual int height() const = 0;
};

// A TrueType face opened at one pixel size.
class Font {
 public:
  virtual ~Font() = default;
  // Renders one line, antialiased, in `color`.
  virtual std::unique_ptr<TextImage> render(std::string_view text, Color color) const = 0;
  // Width of `text` rendered as one line.
  virtual int measure(std::string_view text) const = 0;
  // The face's recommended line spacing, in pixels.
  virtual int line_size() const = 0;
  virtual int pixel_size() const = 0;
};

// Opens faces for the font chain (see load_ui_font).
class FontSource {
 public:
  virtual ~FontSource() = default;
  // Opens a font file (face index 0); nullptr when it is not a readable font.
  virtual std::unique_ptr<Font> open_file(const std::string& path, int size) = 0;
  // Looks a system family up; nullptr when the system lacks it or the lookup fails.
  virtual std::unique_ptr<Font> open_family(const std::string& family, int size) = 0;
  // The built-in default face; has Korean glyphs.
  virtual std::unique_ptr<Font> open_default(int size) = 0;
};

// The window's drawing target, of the logical screen size.
class Screen {
 public:
  virtual ~Screen() = default;
  virtual int width() const = 0;
  virtual int height() const = 0;
  virtual void fill(Color color) = 0;
  // Draws `image` with its top-left corner at (x, y), blended.
  virtual void draw_image(const TextImage& image, int x, int y) = 0;
  virtual void fill_rounded_rect(const Rect& rect, Color color, int radius) = 0;
  // Outline of `rect`, `line_width` pixels wide, lying inside the rectangle.
  virtual void outline_rounded_rect(const Rect& rect, Color color, int radius, int line_width) = 0;
  // A line through `points` in order, `line_width` pixels wide, with round
  // joins and ends (the marks on the answers after an answer).
  virtual void stroke_polyline(const std::vector<Point>& points, Color color, int line_width) = 0;
  // Blends a full-screen white layer of the given alpha (0..255) over the frame.
  virtual void white_layer(uint8_t alpha) = 0;
  virtual void present() = 0;
};

// How reading aloud stands on this device. kWaiting and kReady may change;
// the other three hold for the rest of the run. Only kReady reads anything.
enum class VoiceState {
  kNoService,  // no speech service here: never a voice in this run
  kWaiting,    // the service is being reached, or its voices may still come
  kReady,      // a Korean voice answers
  kNoVoice,    // the service answered without a Korean voice
  kFailed,     // the service did not answer, or not in time: no voice for the rest of the run
};

// Reads sentences aloud in a Korean voice. A backend without one keeps the
// default, which has no service and says nothing. No call waits on the voice.
class Speech {
 public:
  virtual ~Speech() = default;
  virtual VoiceState state() { return VoiceState::kNoService; }
  // Whether a Korean voice answers now. It may come later (a browser's voices
  // arrive after the page loads) or go (the speech service stopped answering).
  bool available() { return state() == VoiceState::kReady; }
  // Stops what is being read, then reads `sentences` in order; returns at
  // once, the voice going on while the game runs.
  virtual void speak(const std::vector<std::string>& /*sentences*/) {}
  // Stops the voice as soon as the service takes it.
  virtual void cancel() {}
};

enum class Key {
  kOther,
  kI,
  kR,
  kH,
  kS,
  kEscape,
  kLeft,
  kRight,
  kUp,
  kDown,
  kSpace,
  kReturn,
  kKeypadEnter,
  kBackspace,
  kTab,
  kM,
};

// One input event, as far as the game reads it.
struct InputEvent {
  // kTextInput: text typed into the open text field, whole (a Hangul syllable
  // once its composition ends); kTextEditing: the composition as it stands,
  // replaced by the next one ("" when it ends). Both only between
  // Media::start_text_input and stop_text_input.
  enum class Type {
    kOther,
    kQuit,
    kKeyDown,
    kMouseButtonDown,
    kFingerDown,
    kMouseWheel,
    kTextInput,
    kTextEditing
  };
  Type type = Type::kOther;
  Key key = Key::kOther;       // kKeyDown
  bool repeat = false;         // kKeyDown: an auto-repeat of a held key
  int button = 0;              // kMouseButtonDown: 1 left, 2 middle, 3 right
  std::optional<Point> pos;    // pointer events: position in logical pixels
  std::optional<double> x, y;  // kFingerDown: fractions of the window, nominally 0..1
  int wheel_y = 0;             // kMouseWheel: positive away from the user
  std::string text;            // kTextInput, kTextEditing: UTF-8

  static InputEvent quit() { return of(Type::kQuit); }
  static InputEvent key_down(Key k, bool is_repeat = false) {
    InputEvent e = of(Type::kKeyDown);
    e.key = k;
    e.repeat = is_repeat;
    return e;
  }
  static InputEvent mouse_down(Point p, int which_button = 1) {
    InputEvent e = of(Type::kMouseButtonDown);
    e.button = which_button;
    e.pos = p;
    return e;
  }
  static InputEvent finger_down(double fx, double fy) {
    InputEvent e = of(Type::kFingerDown);
    e.x = fx;
    e.y = fy;
    return e;
  }
  static InputEvent text_input(std::string_view typed, bool composing = false) {
    InputEvent e = of(composing ? Type::kTextEditing : Type::kTextInput);
    e.text = std::string(typed);
    return e;
  }
  static InputEvent wheel(int amount) {
    InputEvent e = of(Type::kMouseWheel);
    e.wheel_y = amount;
    return e;
  }

 private:
  static InputEvent of(Type t) {
    InputEvent e;
    e.type = t;
    return e;
  }
};

// The page's canvas metrics in the browser build. Every field may be missing;
// a value that is not a finite number counts as missing.
struct CanvasMetrics {
  std::optional<double> left, top, width, height;
  std::optional<double> client_x, client_y;
  std::optional<double> viewport_width, viewport_height;
};

// One media backend per process: window, events, frame clock and fonts.
class Media {
 public:
  virtual ~Media() = default;
  // True in the browser build, fixed for the process.
  virtual bool is_browser() const = 0;
  // The operating system's identifier, a short lower-case word ("linux", "darwin",
  // "win32"); the browser build has one of its own.
  virtual std::string platform_identifier() const = 0;
  // The directory that holds the program's own files (ends without a separator).
  virtual std::string resource_base_dir() const = 0;
  // A per-user directory where the program may write, or nothing.
  virtual std::optional<std::string> user_data_dir() { return std::nullopt; }
  // The folder for the program's log files: the folder `name` beside its own
  // files, or the per-user directory where those files are not the player's to
  // write (an installed program). Ends without a separator.
  virtual std::string log_dir(std::string_view name) { return resource_base_dir() + "/" + std::string(name); }
  // Prepares the process (environment, DPI awareness) and initialises every
  // subsystem; calling it again changes nothing. Throws on failure.
  virtual void init() = 0;
  // The desktop's current display mode, or nothing when it cannot be read.
  virtual std::optional<std::pair<int, int>> desktop_size() = 0;
  // Opens the window; the returned screen lives as long as the backend.
  virtual Screen& open_window(int width, int height, std::string_view caption, bool resizable) = 0;
  // Gives the open window's screen a new logical size, the same Screen object
  // kept; the next frame is drawn in full. Only the browser's canvas follows
  // its page this way: elsewhere nothing changes.
  virtual void resize_window(int /*width*/, int /*height*/) {}
  // Takes the next pending event; false when none is pending.
  virtual bool poll_event(InputEvent& event) = 0;
  // Waits so that at most `fps` frames run per second.
  virtual void wait_frame(int fps) = 0;
  virtual FontSource& fonts() = 0;
  // The host page's canvas metrics; always nothing on the desktop.
  virtual std::optional<CanvasMetrics> canvas_metrics() { return std::nullopt; }
  // Reading aloud; the default has no voice.
  virtual Speech& speech();
  // A setting this device remembers for the player between runs ("on"), or
  // nothing when it was never saved or cannot be read. The default keeps
  // them in the per-user directory's settings.txt, one "key=value" a line.
  virtual std::optional<std::string> load_setting(std::string_view key);
  // Remembers a setting; false when it cannot be saved.
  virtual bool save_setting(std::string_view key, std::string_view value);
  // Typing goes to a text field in `area` (logical pixels; the system's input
  // method places its window beside it): text and composition events arrive
  // until stop_text_input. Where the backend has no text input, nothing.
  virtual void start_text_input(const Rect& /*area*/) {}
  virtual void stop_text_input() {}
  // Closes the window and the media layer; safe to call twice.
  virtual void shutdown() = 0;
};

}  // namespace boralmi
