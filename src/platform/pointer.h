// Mapping a press to a position on the screen: pointer events carry their own
// position; touches go through the page's canvas in the browser build, then
// through their normalised coordinates.
#pragma once

#include <optional>

#include "platform/media.h"

namespace boralmi {

// The screen position of a press, or nothing.
std::optional<Point> get_touch_pos(const InputEvent& event, const Screen& screen, Media& media);

// A page position mapped through the canvas onto the screen, or nothing.
std::optional<Point> _map_web_client_to_screen(const Screen& screen,
                                               const std::optional<CanvasMetrics>& metrics, double client_x,
                                               double client_y);

double _clamp(double value, double minimum, double maximum);

}  // namespace boralmi
