// Every call between the page and the program, declared here. The program
// (platform/canvas/canvas_js.cc) calls the page through objects on window,
// which the page offers once its modules have run (offerToProgram):
// - __tavunGameUi, the page's side of the game's screen (app.js): setState,
//   consumeAction and focusCanvas;
// - __tavunCanvasMetrics, where the canvas is and where the last press was (app.js);
// - __tavunSpeech, reading aloud (speech.js);
// - BoralmiLogStore, the log store (storage.js), which in turn offers
//   __tavunSessionLog to the page and its tests once the program mounts it.
// The page calls the functions the program exports (EXPORTED_FUNCTIONS in
// cmake/web.cmake) through the calls below, and configures the program's
// loader (window.Module, startProgram) before it asks for the program.

// Calling an exported function before the program's runtime runs throws (the
// loader already names them): until then the calls do nothing. A phone's
// viewport may settle, and fire "resize", while the program still loads.
let running = false;
function callProgram(name) {
  if (running && typeof window.Module[name] === 'function') window.Module[name]();
}

// The game, resting while the player thinks, takes its next frame now.
export const wakeProgram = () => callProgram('_boralmi_wake');
// The page goes away: a game in progress is logged as stopped.
export const pageHidden = () => callProgram('_boralmi_page_hidden');
// The page came back from the browser's back/forward cache.
export const pageRestored = () => callProgram('_boralmi_page_restored');

export function offerToProgram({ gameUi, canvasMetrics, speech, logStore }) {
  window.__tavunGameUi = gameUi;
  window.__tavunCanvasMetrics = canvasMetrics;
  window.__tavunSpeech = speech;
  window.BoralmiLogStore = logStore;
}

// The loader's settings (Emscripten's Module object); the calls above work
// once the runtime is up.
export function startProgram(settings) {
  window.Module = { ...settings, onRuntimeInitialized: () => { running = true; } };
}
