// What the desktop program prepares in its own process before SDL starts.
#pragma once

#include <string_view>

namespace boralmi::sdl {

// Runs first in SdlMedia::init(). On Windows it declares the process DPI-aware,
// so that the system does not scale the window's pixels (a failure is ignored).
// On Linux it gives SDL_AUDIODRIVER the default "pulseaudio" unless the variable
// is set, even to "". Elsewhere it does nothing.
void setup_media_environment(std::string_view platform_identifier);

}  // namespace boralmi::sdl
