// The viewport rule, which the page follows before the program runs (so that
// nothing moves when the game's first state brings the size): the cases that
// the page and the game both follow are in tests/cases/viewport_screens.json.

// The game's logical screen for a viewport, as the game chooses it
// (screen_size_for_viewport in src/content/constants.cc): on its side,
// 1440 x 900 (less high on a very wide viewport), or upright, 720 wide, on
// a viewport taller than wide.
export function screenFor(w, h) {
  const clamp = (v, low, high) => Math.min(high, Math.max(low, v));
  if (!(w > 0 && h > 0 && w < 1e6 && h < 1e6)) return { width: 1440, height: 900 };
  if (h > w) return { width: 720, height: Math.trunc(clamp(720 * h / w, 900, 1600)) };
  if (w >= 2 * h) return { width: 1440, height: Math.trunc(clamp(1440 * h / w, 600, 720)) };
  return { width: 1440, height: 900 };
}
