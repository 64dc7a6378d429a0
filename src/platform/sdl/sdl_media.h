// The desktop backend of the media interface: an SDL2 window showing the logical
// screen scaled to fit (aspect kept, letterboxed), drawn with cairo and SDL2_ttf.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "platform/frame_record.h"
#include "platform/install_layout.h"
#include "platform/media.h"
#include "platform/platform_utils.h"
#include "platform/sdl/sdl_fonts.h"
#include "platform/sdl/sdl_handles.h"
#include "platform/sdl/speechd_speech.h"

namespace boralmi::sdl {

// One drawing call of a frame; a text image is kept as its rendered line.
using FrameOp = DrawCall<SharedLine>;

// The logical screen: an ARGB frame that cairo and the text blends draw into.
// While SDL's software renderer shows it pixel for pixel, the frame is the
// window's own surface, presented as it is; else a frame in memory, uploaded
// to a streaming texture and copied, scaled, to the window when presented. Drawing calls are
// recorded and carried out at present(); a frame made of exactly the calls of
// the frame on show costs neither drawing nor presenting, and a frame that
// differs from it in a few calls is drawn, uploaded and copied only within
// the areas those calls cover (the damaged areas).
class SdlScreen final : public Screen {
 public:
  SdlScreen(SDL_Renderer* renderer, int width, int height);
  int width() const override { return width_; }
  int height() const override { return height_; }
  void fill(Color color) override;
  void draw_image(const TextImage& image, int x, int y) override;
  void fill_rounded_rect(const Rect& rect, Color color, int radius) override;
  void outline_rounded_rect(const Rect& rect, Color color, int radius, int line_width) override;
  void stroke_polyline(const std::vector<Point>& points, Color color, int line_width) override;
  void white_layer(uint8_t alpha) override;
  void present() override;

  // The window's contents were lost or rescaled: the next frame is presented anyway.
  void mark_dirty() { record_.mark_dirty(); }
  // Frames drawn and presented, and frames skipped as equal to the one on show.
  int presented_frames() const { return record_.presented_frames(); }
  int skipped_frames() const { return record_.skipped_frames(); }
  // Of the frames presented, those drawn and presented only in their damaged areas.
  int partial_frames() const { return partial_frames_; }

  // The colour of a pixel of the frame drawn so far; for tests and screenshots.
  Color pixel(int x, int y);
  // Every pixel of the frame drawn so far, row by row, as 0xAARRGGBB.
  std::vector<uint32_t> pixels();

 private:
  // Carries out the recorded calls of the frame being drawn, once.
  void rasterize();
  // Carries out one call, only within `within` when given.
  void rasterize(const FrameOp& op, const Rect* within = nullptr);
  // A rounded panel or outline: the pixels its corners leave whole are filled
  // as pixel-aligned boxes, and cairo scans only the corners' squares.
  void rasterize_rounded(const FrameOp& op, const Rect* within);
  // The four corners of a rounded panel or outline, as the coverage of a
  // square one of the same radius and line width, `size` pixels a side.
  struct Corners {
    CairoSurfacePtr mask;  // A8
    int size;
  };
  // Those of `op`, whose corners' squares are `corner` pixels a side; made once.
  const Corners& corners_of(const FrameOp& op, int corner);
  // The first term of text of `color` (0x00RRGGBB) over the frame, by coverage; made once.
  const std::array<uint32_t, 256>& terms_of(uint32_t color);
  // Draws every call of `calls`, the whole frame.
  void rasterize_all(const std::vector<FrameOp>& calls);
  // Draws every call of `calls` that touches `areas`, clipped to them.
  void rasterize_within(const std::vector<FrameOp>& calls, const std::vector<Rect>& areas);
  // Draws into `target` from now on (the window's surface or own_frame_).
  void draw_into(SDL_Surface* target);
  // Points the frame at the window's surface where it can be drawn straight
  // into, else at own_frame_. True when it moved; the screen is then dirty.
  bool retarget();
  // Uploads the frame (only `areas` when given) and shows it in the window.
  void show(const std::vector<Rect>* areas);
  // Whether the window shows the logical screen pixel for pixel and keeps
  // its contents between presents, so that areas alone can be copied to it.
  bool window_keeps_pixels() const;
  // Whether the scaled frame covers the whole window (no letterbox to clear).
  bool frame_covers_window() const;

  SDL_Renderer* renderer_;  // owned by SdlMedia
  int width_;
  int height_;
  Color letterbox_{0, 0, 0};
  SurfacePtr own_frame_;
  SDL_Surface* frame_ = nullptr;  // own_frame_ or the window's surface (SDL's)
  void* frame_pixels_ = nullptr;  // frame_'s pixels when cairo was set on them
  int frame_pitch_ = 0;
  CairoSurfacePtr cairo_surface_;
  CairoPtr cairo_;
  TexturePtr texture_;
  bool software_renderer_ = false;  // SDL's own: draws into the window's surface, which it keeps
  FrameRecord<SharedLine> record_;
  int partial_frames_ = 0;
  // By kind, radius and line width; a screen shows a handful of kinds.
  static constexpr size_t kMaxCorners = 16;
  using CornerKey = std::tuple<FrameOp::Kind, int, int>;
  std::map<CornerKey, Corners> corners_;
  std::map<uint32_t, std::array<uint32_t, 256>> line_terms_;  // by colour; a screen shows a few
  size_t rasterized_ = 0;  // how many calls of the frame being drawn are already in frame_
};

struct Size {
  int width;
  int height;
  friend bool operator==(const Size&, const Size&) = default;
};

// The size of a window showing a `width` x `height` screen within a room of
// `room_width` x `room_height`: the screen's own size when it fits, else
// scaled down to fit with its aspect kept (never below one pixel).
Size window_size_within(int width, int height, int room_width, int room_height);

class SdlMedia final : public Media {
 public:
  // `speech_limits`: how long reading aloud waits on Speech Dispatcher.
  explicit SdlMedia(SpeechLimits speech_limits = {});
  ~SdlMedia() override { shutdown(); }
  SdlMedia(const SdlMedia&) = delete;
  SdlMedia& operator=(const SdlMedia&) = delete;

  bool is_browser() const override { return IS_WEB_PLATFORM; }
  std::string platform_identifier() const override;
  std::string resource_base_dir() const override;
  std::optional<std::string> user_data_dir() override;
  std::string log_dir(std::string_view name) override;
  void init() override;
  std::optional<std::pair<int, int>> desktop_size() override;
  Screen& open_window(int width, int height, std::string_view caption, bool resizable) override;
  bool poll_event(InputEvent& event) override;
  void start_text_input(const Rect& area) override;
  void stop_text_input() override;
  void wait_frame(int fps) override;
  FontSource& fonts() override { return fonts_; }
  // Speech Dispatcher, connected at the first call.
  Speech& speech() override;
  void shutdown() override;

  SdlScreen* screen() { return screen_.get(); }
  SDL_Window* window() { return window_.get(); }

 private:
  // Shrinks the new window, aspect kept, to fit the display's usable area
  // (without the panels and the window's own frame) and centres it there.
  // The logical screen keeps its size; the picture is scaled to the window.
  void fit_window_to_display(int width, int height);

  InstallLayout layout_;  // where the program's files are, found once at construction
  bool initialised_ = false;
  SdlFontSource fonts_;
  WindowPtr window_;
  RendererPtr renderer_;
  std::unique_ptr<SdlScreen> screen_;
  SpeechLimits speech_limits_;
  std::unique_ptr<SpeechDispatcher> speech_;
  uint64_t last_frame_ = 0;
};

// The game's key for an SDL key code.
Key key_from_sdl(SDL_Keycode code);

}  // namespace boralmi::sdl
