#include "core/game.h"

#include <exception>
#include <ostream>

#include "content/language.h"
#include "platform/platform_utils.h"

namespace boralmi {

void print_banner(std::ostream& out, std::string_view platform_name) {
  const std::string rule(60, '=');
  out << rule << '\n'
      << GAME_TITLE << '\n'
      << GAME_SUBTITLE << '\n'
      << rule << '\n'
      << "현재 플랫폼: " << platform_name << '\n'
      << std::flush;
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
