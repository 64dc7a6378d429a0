/*
 * Runs the game's media interface in a browser page. DOM handlers on the canvas turn key, mouse,
 * touch and wheel events into InputEvents that CanvasMedia queues until the game polls them.
 * Drawing goes the other way: CanvasScreen records a frame's calls, and present() replays them
 * through canvas_js only if the record says the frame must be drawn. open_window has to come
 * first, as it prepares the canvas, creates the screen and registers the handlers. The handlers
 * share one static record with the media and the logical size, which resizing must keep up to
 * date.
 */
#include "platform/canvas/canvas_media.h"

#include <emscripten/html5.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <variant>

#include "platform/canvas/canvas_js.h"
#include "platform/page.h"

namespace boralmi {

// The browser build.
const bool IS_WEB_PLATFORM = true;

}  // namespace boralmi

namespace boralmi::canvas {
namespace {

constexpr const char* kCanvas = "#canvas";
// Line spacing of Nanum Gothic per 1000 pixels of size, as SDL_ttf reads it from
// the TrueType face (hhea ascent 920 + descent 230), on the desktop as in the
// page's cut-down face, so both builds fit the question to the same lines.
constexpr int kNanumLinePerMille = 1150;

// A CSS-pixel position on the canvas in logical pixels.
Point to_logical(double css_x, double css_y, int screen_w, int screen_h) {
  // The page's style may show the canvas at another size than its logical one, so positions are
  // scaled: on a canvas 1440 wide shown 720 CSS pixels wide, x = 100 becomes 100 * 1440 / 720 =
  // 200. When the shown size is unknown or zero, the position is passed on unscaled, which avoids
  // dividing by zero.
  double css_w = 0;
  double css_h = 0;
  if (emscripten_get_element_css_size(kCanvas, &css_w, &css_h) != EMSCRIPTEN_RESULT_SUCCESS || css_w <= 0 ||
      css_h <= 0) {
    return {static_cast<int>(css_x), static_cast<int>(css_y)};
  }
  return {static_cast<int>(std::trunc(css_x * screen_w / css_w)),
          static_cast<int>(std::trunc(css_y * screen_h / css_h))};
}

// What the DOM callbacks get as user data. Width and height are the logical size that mouse
// positions are scaled to.
struct Handlers {
  CanvasMedia* media;
  int width;
  int height;
};

EM_BOOL on_key_down(int, const EmscriptenKeyboardEvent* e, void* user) {
  const Key key = key_for_page_code(e->code);
  if (key == Key::kOther) return EM_FALSE;  // the browser keeps its own use of the key (Tab, ...)
  // Returning EM_TRUE below stops the browser's default action, such as scrolling on an arrow key.
  // Held keys arrive here again, marked as repeats, so the game can tell them from fresh presses.
  static_cast<Handlers*>(user)->media->push_event(InputEvent::key_down(key, e->repeat != 0));
  return EM_TRUE;
}

EM_BOOL on_mouse_down(int, const EmscriptenMouseEvent* e, void* user) {
  auto* h = static_cast<Handlers*>(user);
  const Point p = to_logical(e->targetX, e->targetY, h->width, h->height);
  // DOM buttons count from 0 and the game's from 1: left 0 becomes 1, middle 1 becomes 2, right 2
  // becomes 3.
  h->media->push_event(InputEvent::mouse_down(p, e->button + 1));
  return EM_FALSE;  // the press also focuses the canvas
}

// Touches become finger presses; handling them here keeps the browser from
// sending a second, synthesised mouse press.
EM_BOOL on_touch_start(int, const EmscriptenTouchEvent* e, void* user) {
  auto* h = static_cast<Handlers*>(user);
  double css_w = 0;
  double css_h = 0;
  emscripten_get_element_css_size(kCanvas, &css_w, &css_h);
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    // The list also holds fingers that were already down; isChanged picks those that caused this
    // event, so a second finger does not press the first one again. Without a usable size no press
    // is sent, as the division needs one.
    if (!t.isChanged || css_w <= 0 || css_h <= 0) continue;
    // Finger positions are fractions of the canvas, not logical pixels as for the mouse: 180 on a
    // canvas shown 720 wide gives 0.25.
    h->media->push_event(InputEvent::finger_down(t.targetX / css_w, t.targetY / css_h));
  }
  return EM_TRUE;
}

EM_BOOL on_wheel(int, const EmscriptenWheelEvent* e, void* user) {
  // A purely sideways scroll has no deltaY and is left out. Otherwise only the direction counts,
  // one step an event, however large the delta.
  if (e->deltaY == 0) return EM_FALSE;
  // The DOM's deltaY grows toward the user; the game's wheel amount away from the user.
  static_cast<Handlers*>(user)->media->push_event(InputEvent::wheel(e->deltaY < 0 ? 1 : -1));
  return EM_FALSE;
}

// Static, so the address given to the browser as user data stays valid while the handlers are
// registered.
Handlers& handlers() {
  static Handlers h{};
  return h;
}

}  // namespace

// --- fonts ------------------------------------------------------------------

CanvasFont::CanvasFont(int pixel_size)
    : pixel_size_(pixel_size), line_size_((pixel_size * kNanumLinePerMille + 999) / 1000) {}

// Nothing is drawn yet: the image holds the text with its measured width and the font's line size
// as height. That height is rounded up, so 21 pixels give (24150 + 999) / 1000 = 25.
std::unique_ptr<TextImage> CanvasFont::render(std::string_view text, Color color) const {
  return std::make_unique<CanvasTextImage>(std::string(text), color, pixel_size_, measure(text), line_size_);
}

// Rounds up so that the whole-pixel width is not smaller than the measured one: 10.2 becomes 11.
// Empty text is answered without a call into JavaScript.
int CanvasFont::measure(std::string_view text) const {
  if (text.empty()) return 0;
  return static_cast<int>(std::ceil(js::measure_text(std::string(text), pixel_size_)));
}

std::unique_ptr<Font> CanvasFontSource::open_file(const std::string&, int size) { return open_default(size); }

std::unique_ptr<Font> CanvasFontSource::open_family(const std::string&, int size) {
  return open_default(size);
}

std::unique_ptr<Font> CanvasFontSource::open_default(int size) { return std::make_unique<CanvasFont>(size); }

// --- screen -----------------------------------------------------------------

void CanvasScreen::fill(Color color) { record_.fill(color); }

void CanvasScreen::draw_image(const TextImage& image, int x, int y) {
  // Only this backend's own images carry text the canvas can draw; another kind of TextImage is
  // passed over silently. The text is copied into the record, so the image may be gone by the time
  // present() runs.
  if (const auto* text = dynamic_cast<const CanvasTextImage*>(&image)) {
    record_.image({text->text, text->pixel_size}, {x, y, image.width(), image.height()}, text->color);
  }
}

void CanvasScreen::fill_rounded_rect(const Rect& rect, Color color, int radius) {
  record_.fill_rounded_rect(rect, color, radius);
}

void CanvasScreen::outline_rounded_rect(const Rect& rect, Color color, int radius, int line_width) {
  record_.outline_rounded_rect(rect, color, radius, line_width);
}

void CanvasScreen::stroke_polyline(const std::vector<Point>& points, Color color, int line_width) {
  record_.stroke_polyline(points, color, line_width);
}

void CanvasScreen::white_layer(uint8_t alpha) { record_.white_layer(alpha); }

// Changes only the size kept here and marks the record; the canvas itself is resized by
// js::init_canvas, which resize_window calls first.
void CanvasScreen::resize(int width, int height) {
  width_ = width;
  height_ = height;
  record_.mark_dirty();
}

void CanvasScreen::present() {
  // A canvas whose context the browser restored has lost what it showed.
  if (js::canvas_restored()) record_.mark_dirty();
  // False means the canvas already shows this frame. The restored check has to come before it, or
  // an unchanged frame would leave a restored canvas blank.
  if (!record_.finish()) return;
  using Kind = FrameRecord<CanvasText>::Kind;
  // Replayed in recorded order, since later calls paint over earlier ones.
  for (const DrawCall<CanvasText>& call : record_.shown()) {
    switch (call.kind) {
      case Kind::kFill:
        js::fill(call.color);
        break;
      case Kind::kImage:
        js::draw_text(call.image.text, call.rect.x, call.rect.y, call.image.pixel_size, call.color);
        break;
      case Kind::kFillRounded:
        js::fill_rounded_rect(call.rect, call.color, call.radius);
        break;
      case Kind::kOutline:
        js::stroke_rounded_rect(call.rect, call.color, call.radius, call.line_width);
        break;
      case Kind::kPolyline:
        js::stroke_polyline(call.points, call.color, call.line_width);
        break;
      case Kind::kWhiteLayer:
        js::white_layer(call.alpha);
        break;
    }
  }
}

// --- media ------------------------------------------------------------------

void CanvasMedia::init() { initialised_ = true; }

std::optional<std::pair<int, int>> CanvasMedia::desktop_size() { return std::nullopt; }

Screen& CanvasMedia::open_window(int width, int height, std::string_view, bool) {
  // Comes first, so on a page without a usable canvas the exception leaves no new screen or
  // handlers behind.
  if (!js::init_canvas(width, height)) throw std::runtime_error("the page has no <canvas id=\"canvas\">");
  // Replaces an earlier screen, so a reference from a previous open_window is no longer valid
  // after this.
  screen_ = std::make_unique<CanvasScreen>(width, height);
  Handlers& h = handlers();
  h = {this, width, height};
  // Key events reach the canvas only while it has the focus.
  emscripten_set_keydown_callback(kCanvas, &h, EM_FALSE, on_key_down);
  emscripten_set_mousedown_callback(kCanvas, &h, EM_FALSE, on_mouse_down);
  emscripten_set_touchstart_callback(kCanvas, &h, EM_FALSE, on_touch_start);
  emscripten_set_wheel_callback(kCanvas, &h, EM_FALSE, on_wheel);
  return *screen_;
}

void CanvasMedia::resize_window(int width, int height) {
  // Setting a canvas's size clears it even when the size stays the same, so an unchanged size
  // returns before that.
  if (!screen_ || (width == screen_->width() && height == screen_->height())) return;
  js::init_canvas(width, height);
  screen_->resize(width, height);
  // The mouse handler scales with these, so presses would land in the wrong place if they kept the
  // old size.
  handlers().width = width;
  handlers().height = height;
}

void CanvasMedia::push_event(const InputEvent& event) {
  events_.push_back(event);
  ++received_;
  // Called last, so a listener that polls at once already finds the event in the queue.
  if (input_listener_) input_listener_();
}

bool CanvasMedia::poll_event(InputEvent& event) {
  if (events_.empty()) return false;
  // Events come out in the order they arrived; when the queue is empty, `event` is left as it was.
  event = events_.front();
  events_.pop_front();
  return true;
}

std::optional<CanvasMetrics> CanvasMedia::canvas_metrics() { return js::read_canvas_metrics(); }

std::optional<std::string> CanvasMedia::load_setting(std::string_view key) {
  return js::setting_load(std::string(key));
}

bool CanvasMedia::save_setting(std::string_view key, std::string_view value) {
  return js::setting_save(std::string(key), std::string(value));
}

VoiceState CanvasSpeech::state() {
  return js::speech_available() ? VoiceState::kReady : VoiceState::kWaiting;
}

void CanvasSpeech::speak(const std::vector<std::string>& sentences) { js::speech_speak(sentences); }

void CanvasSpeech::cancel() { js::speech_cancel(); }

void CanvasMedia::shutdown() {
  // Makes a second call harmless, which matters because the destructor calls shutdown() again
  // after an explicit one.
  if (!initialised_) return;
  initialised_ = false;
  // The handlers reach this object through a raw pointer, so they are taken off before it goes
  // away. Events still waiting are dropped below.
  emscripten_set_keydown_callback(kCanvas, nullptr, EM_FALSE, nullptr);
  emscripten_set_mousedown_callback(kCanvas, nullptr, EM_FALSE, nullptr);
  emscripten_set_touchstart_callback(kCanvas, nullptr, EM_FALSE, nullptr);
  emscripten_set_wheel_callback(kCanvas, nullptr, EM_FALSE, nullptr);
  events_.clear();
}

// --- page -------------------------------------------------------------------

bool CanvasPageWindow::has_game_ui() { return js::has_game_ui(); }
void CanvasPageWindow::focus_canvas() { js::game_ui_focus_canvas(); }
PageValue CanvasPageWindow::consume_action() {
  PageValue value = js::game_ui_consume_action();
  // Counted only when the page offered something. A false or a 0 is still a value and counts; null
  // and undefined do not. If the call throws, the count stays as it was.
  if (!std::holds_alternative<std::monostate>(value)) ++activity_;
  return value;
}

void CanvasPageWindow::set_state(const std::string& json) {
  // Counted before the call, so a state counts even when handing it over throws PageError.
  ++activity_;
  js::game_ui_set_state(json);
}

}  // namespace boralmi::canvas
