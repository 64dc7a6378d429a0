#include "platform/sdl/sdl_environment.h"

#include <cstdlib>

#include "platform/platform_name.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace boralmi::sdl {
namespace {

// user32's SetProcessDPIAware, looked up at run time: older systems may lack it.
void declare_dpi_aware() {
#if defined(_WIN32)
  HMODULE user32 = LoadLibraryW(L"user32.dll");
  if (user32 == nullptr) return;
  using SetProcessDpiAware = BOOL(WINAPI*)();
  const auto set_aware = reinterpret_cast<SetProcessDpiAware>(
      reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDPIAware")));
  if (set_aware != nullptr) set_aware();  // the result is ignored
  FreeLibrary(user32);
#endif
}

}  // namespace

void setup_media_environment(std::string_view platform_identifier) {
  if (is_windows(platform_identifier)) {
    declare_dpi_aware();
    return;
  }
#if !defined(_WIN32)
  if (is_linux(platform_identifier) && std::getenv("SDL_AUDIODRIVER") == nullptr) {
    setenv("SDL_AUDIODRIVER", "pulseaudio", 0);
  }
#endif
}

}  // namespace boralmi::sdl
