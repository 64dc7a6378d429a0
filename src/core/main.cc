// Entry point: the desktop build runs the game in an SDL window; the browser
// build hands the frame loop to the browser.
#include <iostream>

#include "core/game.h"

#if defined(__EMSCRIPTEN__)
#include "web/web_entry.h"
#else
#include "platform/sdl/sdl_media.h"
#endif

int main() {
#if defined(__EMSCRIPTEN__)
  boralmi::web::start();
  return 0;
#else
  boralmi::sdl::SdlMedia media;
  return boralmi::run_desktop(media, std::cout, std::cerr);
#endif
}
