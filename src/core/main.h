// The program's entry point: the desktop path, and in the browser build its
// frame loop (main.cc). Declared here for the tests, which run the desktop path
// on a fake media layer.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "core/game.h"

namespace boralmi {

// The five-line start banner, and (the desktop build) writes it.
std::string banner_text(std::string_view platform_name);
void print_banner(std::ostream& out, std::string_view platform_name);

// The desktop path: banner, screen size, the game's frame loop, shutdown.
// Returns the exit status: 0 after a normal end. A failure that escapes still
// finishes the running session as "stopped" and shuts the media layer down; it
// is then named in one line on `err` and the status is 1. Session rows that
// cannot be written anywhere by the end also make the status 1 (the log names
// them on standard error).
int run_desktop(Media& media, std::ostream& out, std::ostream& err, GameServices services = {});

}  // namespace boralmi
