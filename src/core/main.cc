// The program's entry point, in both builds. The desktop path: the screen's
// size, the banner, the game's frame loop (ChoiceGame::run) and the shutdown.
// The browser path: the log folder on the browser's storage, the banner, the
// game with the page's overlay installed, and the frame loop, which the browser
// runs one display frame at a time and which rests while nothing changes.
#include "core/main.h"

#include <exception>
#include <memory>
#include <string>

#include "content/language.h"
#include "platform/platform_utils.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#include <emscripten/eventloop.h>

#include <cstdio>
#include <optional>
#include <span>

#include "content/constants.h"
#include "core/loop_pace.h"
#include "platform/canvas/canvas_js.h"
#include "platform/canvas/canvas_media.h"
#include "shared/answer_logger.h"
#include "shared/csv.h"
#include "shared/log_columns.h"
#include "web/web_dom_overlay.h"
#elif !defined(BORALMI_WITHOUT_MAIN)
#include "platform/sdl/sdl_media.h"
#endif

namespace boralmi {

std::string banner_text(std::string_view platform_name) {
  const std::string rule(60, '=');
  std::string text = rule + "\n";
  text.append(GAME_TITLE).append("\n").append(GAME_SUBTITLE).append("\n");
  text.append(rule).append("\n").append("현재 플랫폼: ").append(platform_name).append("\n");
  return text;
}

}  // namespace boralmi

#if defined(__EMSCRIPTEN__)

namespace boralmi {
namespace {

// How long the game waits for the page's font before it starts anyway, in ms.
constexpr double kFontWaitMs = 5000;
// While resting, how often the game still looks at the page (which may have
// set its game-UI object, or an action without waking the game), in ms.
constexpr double kRestPollMs = 250;

// Everything the browser frame loop keeps between frames; lives for the page.
struct WebApp {
  canvas::CanvasMedia media;
  canvas::CanvasPageWindow page;
  FramePacer pacer{FPS};
  std::unique_ptr<Game> game;
  std::unique_ptr<WebDomOverlay> overlay;
  // The page went away with a game in progress, whose session was finished then.
  bool interrupted = false;
  double waiting_since_ms = -1;
  LoopPace pace;        // resting or asking the browser for every display frame
  long poll_timer = 0;  // the timer that looks in while resting, 0 for none
};

// Everything that shows a frame did something: input received, a value the
// page offered as an action, a frame drawn on the canvas, a state handed over.
int activity(const WebApp& app) { return app.media.activity() + app.page.activity(); }

void run_frame(void* arg);

// Carries out the pace's orders for `event` (see loop_pace.h).
void pace(WebApp& app, LoopEvent event);

// While resting, the next frame runs straight from a timer, with no display frame.
void poll_while_resting(void* arg) {
  WebApp& app = *static_cast<WebApp*>(arg);
  app.poll_timer = 0;
  pace(app, LoopEvent::kPollTimer);
  run_frame(arg);
}

// While the player thinks, the loop stops asking the browser for 60 display
// frames a second and runs one frame every kRestPollMs until something
// happens. Input on the canvas and the page's actions wake it at once.
void pace(WebApp& app, LoopEvent event) {
  const LoopOrders orders = next_loop_pace(app.pace, event);
  if (orders.clear_timer && app.poll_timer != 0) emscripten_clear_timeout(app.poll_timer);
  if (orders.clear_timer) app.poll_timer = 0;
  if (orders.pause_display_frames) emscripten_pause_main_loop();
  if (orders.resume_display_frames) emscripten_resume_main_loop();
  if (orders.set_timer) app.poll_timer = emscripten_set_timeout(poll_while_resting, kRestPollMs, &app);
  app.pace = orders.next;
}

void wake(WebApp& app) { pace(app, LoopEvent::kWake); }

// The game starts once the log folder is loaded from storage (or storage has
// failed) and the page's font is in, so the first measurement uses the real face.
bool ready_to_start(WebApp& app) {
  const double now = canvas::js::now_ms();
  if (app.waiting_since_ms < 0) app.waiting_since_ms = now;
  if (canvas::js::storage_state() == canvas::js::StorageState::kLoading) return false;
  return canvas::js::fonts_ready() || now - app.waiting_since_ms > kFontWaitMs;
}

// The logical screen for the page's viewport as the page last measured it:
// upright on a viewport taller than wide, on its side otherwise.
ScreenConfig page_screen(WebApp& app) {
  const std::optional<CanvasMetrics> metrics = _get_web_canvas_metrics(app.media);
  const double width = metrics ? metrics->viewport_width.value_or(0) : 0;
  const double height = metrics ? metrics->viewport_height.value_or(0) : 0;
  const auto [w, h] = screen_size_for_viewport(width, height);
  return make_screen_config(w, h);
}

// Finishes a running session as "stopped" and closes the media layer.
void shut_down(WebApp& app) {
  if (app.poll_timer != 0) emscripten_clear_timeout(app.poll_timer);
  app.poll_timer = 0;
  emscripten_cancel_main_loop();
  if (app.game) app.game->shut_down_session();
  app.overlay.reset();
  app.game.reset();
  app.media.shutdown();
}

// One display frame (or, while resting, a look from a timer): at most one game
// frame, paced to FPS. The game is made in a display frame of its own, and
// its first frame comes at the next one, so that the browser may paint and
// take input between the two instead of waiting for both.
void run_frame(void* arg) {
  WebApp& app = *static_cast<WebApp*>(arg);
  try {
    if (!app.game) {
      if (!ready_to_start(app)) return;
      app.game = std::make_unique<Game>(app.media, page_screen(app), kBrowserHost);
      app.overlay = apply_web_dom_overlay(*app.game, app.page);
      return;
    }
    if (!app.pacer.due(canvas::js::now_ms())) {
      pace(app, LoopEvent::kEarlyLook);
      return;
    }
    const int before = activity(app);
    // A phone or tablet turned (or a window reshaped) since the last frame.
    app.game->resize_screen(page_screen(app));
    const bool running = app.game->handle_events();
    app.overlay->wrapped_update();
    app.overlay->wrapped_draw();
    if (!running) {
      shut_down(app);
      return;
    }
    pace(app, frame_event(activity(app) != before, app.game->timer_running()));
  } catch (...) {
    shut_down(app);
    throw;
  }
}

WebApp* running_app = nullptr;

}  // namespace
}  // namespace boralmi

// The page is going away (closed, reloaded or navigated from): a game in
// progress is finished as "stopped"; the page's store keeps its row at once.
extern "C" EMSCRIPTEN_KEEPALIVE void boralmi_page_hidden() {
  boralmi::WebApp* app = boralmi::running_app;
  if (app == nullptr || !app->game) return;
  if (app->game->session_running()) app->interrupted = true;
  app->game->stop_session();
}

// The browser brought the page back from its back/forward cache. A game that
// was in progress when it went away has been logged as "stopped" then, so it
// does not go on without a session: the player is back at the start menu, and
// the next game is a new session with a row of its own.
extern "C" EMSCRIPTEN_KEEPALIVE void boralmi_page_restored() {
  boralmi::WebApp* app = boralmi::running_app;
  if (app == nullptr || !app->game || !app->interrupted) return;
  app->interrupted = false;
  app->game->return_to_menu();
  boralmi::wake(*app);
}

// The page has an action for the game: a resting frame loop runs again at once.
extern "C" EMSCRIPTEN_KEEPALIVE void boralmi_wake() {
  if (boralmi::running_app != nullptr) boralmi::wake(*boralmi::running_app);
}

namespace boralmi {
namespace {

// The counts a game of 20 levels of 5 questions writes: the rows of a loaded
// backup must keep to them. Hints and restarts this game has none of.
constexpr int kAnswersPerGame = TOTAL_LEVELS * TRIALS_PER_LEVEL;
constexpr CountLimit kCountLimits[] = {
    {"levels_cleared", 0, TOTAL_LEVELS},
    {"correct_actions", 0, kAnswersPerGame},
    {"wrong_actions", 0, kAnswersPerGame},
    {"hints_used", 0, 0},
    {"restarts", 0, 0},
    {"score", 0, kAnswersPerGame},
    {"answer_number", 1, kAnswersPerGame},
    {"level", 1, TOTAL_LEVELS},
    {"question", 1, TRIALS_PER_LEVEL},
};

// The two logs as the page's store keeps them: each placed by the time its
// rows were written, and each loaded row held to what the game writes.
std::vector<canvas::js::StoredLog> stored_logs(std::string_view game_key) {
  static_assert(SESSION_LOG_COLUMNS[3] == "ended_at" && ANSWER_LOG_COLUMNS[12] == "answered_at");
  static_assert(SESSION_LOG_COLUMNS[0] == "game");
  std::vector<ColumnInfo> sessions = session_log_columns(game_key);
  sessions[0].levels = {{std::string(game_key), "this game"}};  // every row names it
  const std::vector<ColumnLevel> kinds = trial_kind_levels();
  return {
      {session_log_file_name(game_key), csv_record(std::span<const std::string_view>(SESSION_LOG_COLUMNS)),
       std::string(SESSION_LOG_COLUMNS[3]), row_rules_json(sessions, kCountLimits)},
      {answer_log_file_name(game_key), csv_record(std::span<const std::string_view>(ANSWER_LOG_COLUMNS)),
       std::string(ANSWER_LOG_COLUMNS[12]), row_rules_json(answer_log_columns(kinds), kCountLimits)}};
}

// The browser path: the banner, the log folder handed to the page's log
// store, then the frame loop, which yields to the browser after every display
// frame and builds the game in its first frames.
void run_web() {
  static WebApp app;
  running_app = &app;
  // C's stdout, not std::cout: C++'s streams bring the whole of the library's locales into the program.
  std::fputs(banner_text(get_platform(app.media.platform_identifier())).c_str(), stdout);
  std::fflush(stdout);
  app.media.set_input_listener([] { wake(app); });
  const std::string log_dir =
      std::string(canvas::CanvasMedia::kResourceBaseDir) + "/" + std::string(SESSION_LOG_DIR_NAME);
  canvas::js::storage_mount(log_dir, stored_logs(Game::SESSION_NAME));
  emscripten_set_main_loop_arg(run_frame, &app, 0, 1);
}

}  // namespace
}  // namespace boralmi

int main() {
  boralmi::run_web();
  return 0;
}

#else  // the desktop build

#include <iostream>
#include <ostream>

namespace boralmi {

void print_banner(std::ostream& out, std::string_view platform_name) {
  out << banner_text(platform_name) << std::flush;
}

namespace {

// Runs `step`; a failure is named on `err` and turns `status` to 1.
template <typename Step>
void guarded(int& status, std::ostream& err, Step&& step) {
  try {
    step();
  } catch (const std::exception& failure) {
    err << "boralmi: " << failure.what() << '\n';
    status = 1;
  } catch (...) {
    err << "boralmi: unknown failure\n";
    status = 1;
  }
}

}  // namespace

int run_desktop(Media& media, std::ostream& out, std::ostream& err, GameServices services) {
  std::unique_ptr<Game> game;
  int status = 0;
  guarded(status, err, [&] {
    // The configuration (the logical screen size) is fixed first, as the program starts.
    const auto [width, height] = get_optimal_screen_size(media, err);
    print_banner(out, get_platform(media.platform_identifier()));
    game =
        std::make_unique<Game>(media, make_screen_config(width, height), kDesktopHost, std::move(services));
    game->run();
  });
  if (game) {
    guarded(status, err, [&] {
      if (game->shut_down_session() > 0) status = 1;
    });
  }
  game.reset();
  guarded(status, err, [&] { media.shutdown(); });
  return status;
}

}  // namespace boralmi

// The tests link the desktop path without the program's main() (BORALMI_WITHOUT_MAIN).
#if !defined(BORALMI_WITHOUT_MAIN)
int main() {
  boralmi::sdl::SdlMedia media;
  return boralmi::run_desktop(media, std::cout, std::cerr);
}
#endif

#endif
