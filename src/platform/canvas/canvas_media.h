// The browser backend of the media interface: the logical screen drawn with
// Canvas 2D into <canvas id="canvas">, input from the canvas's DOM events,
// fonts measured with the page's face ("Boralmi Gothic", a cut-down Nanum
// Gothic), and the host page's objects read through canvas_js.h.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "platform/frame_pacer.h"
#include "platform/frame_record.h"
#include "platform/media.h"
#include "platform/page.h"
#include "platform/platform_utils.h"

namespace boralmi::canvas {

// A line of text waiting to be drawn: the canvas renders it when it is placed.
class CanvasTextImage final : public TextImage {
 public:
  CanvasTextImage(std::string text, Color color, int pixel_size, int width, int height)
      : text(std::move(text)), color(color), pixel_size(pixel_size), width_(width), height_(height) {}
  int width() const override { return width_; }
  int height() const override { return height_; }

  std::string text;
  Color color;
  int pixel_size;

 private:
  int width_;
  int height_;
};

// The page's Nanum Gothic at one pixel size. Its line size is the face's line
// spacing as SDL_ttf reports it on the desktop (1.15 em, rounded up); widths are
// those of the weight the page draws the texts in, so fitted text fits there.
class CanvasFont final : public Font {
 public:
  explicit CanvasFont(int pixel_size);
  std::unique_ptr<TextImage> render(std::string_view text, Color color) const override;
  int measure(std::string_view text) const override;
  int line_size() const override { return line_size_; }
  int pixel_size() const override { return pixel_size_; }

 private:
  int pixel_size_;
  int line_size_;
};

// Every lookup gives the page's face: the browser build ships no font files.
class CanvasFontSource final : public FontSource {
 public:
  std::unique_ptr<Font> open_file(const std::string& path, int size) override;
  std::unique_ptr<Font> open_family(const std::string& family, int size) override;
  std::unique_ptr<Font> open_default(int size) override;
};

// A line of text as a frame keeps it: drawn at the call's place, in its colour.
struct CanvasText {
  std::string text;
  int pixel_size = 0;
  friend bool operator==(const CanvasText&, const CanvasText&) = default;
};

// The logical screen on the page's canvas. Drawing calls are recorded and
// carried out at present(); a frame made of exactly the calls of the frame on
// show leaves the canvas untouched, so the browser has nothing to paint.
class CanvasScreen final : public Screen {
 public:
  CanvasScreen(int width, int height) : width_(width), height_(height) {}
  int width() const override { return width_; }
  int height() const override { return height_; }
  void fill(Color color) override;
  void draw_image(const TextImage& image, int x, int y) override;
  void fill_rounded_rect(const Rect& rect, Color color, int radius) override;
  void outline_rounded_rect(const Rect& rect, Color color, int radius, int line_width) override;
  void stroke_polyline(const std::vector<Point>& points, Color color, int line_width) override;
  void white_layer(uint8_t alpha) override;
  void present() override;
  // A new size: the canvas is cleared, so the next frame is drawn in full.
  void resize(int width, int height);

  // Frames drawn on the canvas so far.
  int drawn_frames() const { return record_.presented_frames(); }

 private:
  int width_;
  int height_;
  FrameRecord<CanvasText> record_;
};

// Reading aloud through the page's speech synthesis (web/speech.js).
class CanvasSpeech final : public Speech {
 public:
  // Ready while the page has a Korean voice; else waiting, as the browser's
  // voices may arrive (or go) at any time.
  VoiceState state() override;
  void speak(const std::vector<std::string>& sentences) override;
  void cancel() override;
};

class CanvasMedia final : public Media {
 public:
  // The directory the program's files live under in the browser's file system.
  static constexpr const char* kResourceBaseDir = "/boralmi";

  CanvasMedia() = default;
  ~CanvasMedia() override { shutdown(); }
  CanvasMedia(const CanvasMedia&) = delete;
  CanvasMedia& operator=(const CanvasMedia&) = delete;

  bool is_browser() const override { return IS_WEB_PLATFORM; }
  std::string platform_identifier() const override { return "emscripten"; }
  std::string resource_base_dir() const override { return kResourceBaseDir; }
  void init() override;
  // The browser build's screen is always 1440 x 900.
  std::optional<std::pair<int, int>> desktop_size() override;
  Screen& open_window(int width, int height, std::string_view caption, bool resizable) override;
  void resize_window(int width, int height) override;
  bool poll_event(InputEvent& event) override;
  // Pacing is the frame loop's (FramePacer): the browser decides when a frame runs.
  void wait_frame(int) override {}
  FontSource& fonts() override { return fonts_; }
  std::optional<CanvasMetrics> canvas_metrics() override;
  Speech& speech() override { return speech_; }
  // Settings live in the page's localStorage and its log store (canvas_js.h).
  std::optional<std::string> load_setting(std::string_view key) override;
  bool save_setting(std::string_view key, std::string_view value) override;
  void shutdown() override;

  // Called from the DOM event handlers; tells the input listener.
  void push_event(const InputEvent& event);
  // Called whenever input arrives, between frames.
  void set_input_listener(std::function<void()> listener) { input_listener_ = std::move(listener); }
  // Grows with every input event received and every frame drawn on the canvas:
  // a frame that leaves it unchanged changed nothing on the screen.
  int activity() const { return received_ + (screen_ ? screen_->drawn_frames() : 0); }

 private:
  bool initialised_ = false;
  CanvasFontSource fonts_;
  CanvasSpeech speech_;
  std::unique_ptr<CanvasScreen> screen_;
  std::deque<InputEvent> events_;
  std::function<void()> input_listener_;
  int received_ = 0;
};

// window.__tavunGameUi through canvas_js.
class CanvasPageWindow final : public PageWindow {
 public:
  bool has_game_ui() override;
  void focus_canvas() override;
  PageValue consume_action() override;
  void set_state(const std::string& json) override;

  // Grows with every value the page offers as an action and every state
  // handed to it.
  int activity() const { return activity_; }

 private:
  int activity_ = 0;
};

}  // namespace boralmi::canvas
