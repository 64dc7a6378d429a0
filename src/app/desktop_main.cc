// The desktop build's entry point: the game in an SDL window.
#include <iostream>

#include "core/game.h"
#include "platform/sdl/sdl_media.h"

int main() {
  boralmi::sdl::SdlMedia media;
  return boralmi::run_desktop(media, std::cout, std::cerr);
}
