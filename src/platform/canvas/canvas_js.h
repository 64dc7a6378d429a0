// Every call of the browser backend into JavaScript, in one place. The
// definitions in canvas_js.cc are the only JavaScript the program carries;
// the host page's side of each object is in web/app.js, of the log store in web/storage.js.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/media.h"
#include "platform/page.h"

namespace boralmi::canvas::js {

// --- canvas: <canvas id="canvas"> drawn with Canvas 2D, in logical pixels ---

// Sizes the canvas's backing store to width x height; false when the page has no canvas.
bool init_canvas(int width, int height);
// Whether the browser restored the canvas's context (after losing it) since the last call.
bool canvas_restored();
void fill(Color color);
void fill_rounded_rect(const Rect& rect, Color color, int radius);
// Outline lying inside `rect`, `line_width` pixels wide.
void stroke_rounded_rect(const Rect& rect, Color color, int radius, int line_width);
// A line through `points`, `line_width` pixels wide, with round joins and ends.
void stroke_polyline(const std::vector<Point>& points, Color color, int line_width);
void white_layer(uint8_t alpha);
// One line of text with its top-left corner at (x, y).
void draw_text(const std::string& text, int x, int y, int pixel_size, Color color);

// --- fonts: the page's face, "Boralmi Gothic" (Nanum Gothic cut down to the texts shown) ---

// Advance width of `text` at `pixel_size` in weight 800, as the page shows it, in pixels.
double measure_text(const std::string& text, int pixel_size);
// Whether the face's Korean and Latin pieces are loaded.
bool fonts_ready();

// --- host page objects, looked up anew at every call ---

// window.__tavunCanvasMetrics, or nothing when it is missing or unreadable.
std::optional<CanvasMetrics> read_canvas_metrics();
// window.__tavunGameUi: whether it is set (null and undefined count as missing), and its three operations.
// The operations throw PageError when the object or operation is missing or the call throws.
bool has_game_ui();
void game_ui_focus_canvas();
PageValue game_ui_consume_action();
void game_ui_set_state(const std::string& json);

// --- log storage: the page's log store (web/storage.js), one IndexedDB record per row ---

enum class StorageState { kLoading, kReady, kUnavailable };
// A log the store keeps.
struct StoredLog {
  std::string file_name;    // in the log folder
  std::string header;       // its header record, CR LF included
  std::string time_column;  // the column of local times that places rows loaded from a backup
  std::string row_rules;    // what a loaded row's columns may hold (row_rules_json)
};
// Hands the log folder and its logs to the page's store, which starts loading
// what the browser holds; it keeps each log's file in the folder (in memory) as
// the header and every row, the other copies' of the page included.
void storage_mount(const std::string& dir, const std::vector<StoredLog>& logs);
StorageState storage_state();
// Hands one row (CR LF included) of the file at `path` to the store, which
// commits it at once; false when that file is none of its logs, or the page has
// no store.
bool storage_append(const std::string& path, const std::string& row);
// Keeps the small files under `dir` of the memory file system (everything but
// the store's logs) in the store and in localStorage, in place of what they
// kept of `dir` before; the next mount puts them back, localStorage's copy at
// once and the store's when it answers (joined with the files changed
// meanwhile). False when neither keeps them (the files then live as long as
// the page).
bool storage_keep_files(const std::string& dir);
// Moves the rows of `moves` between logs of the store in one step, the files
// in the memory file system with them: "" when done, else one line saying why
// nothing moved.
std::string storage_move_rows(const std::vector<RowMove>& moves);

// --- reading aloud: window.__tavunSpeech (web/speech.js), looked up anew at every call ---

// Whether the page has a Korean voice to read with.
bool speech_available();
// Stops the voice, then reads `sentences` (one utterance each).
void speech_speak(const std::vector<std::string>& sentences);
void speech_cancel();

// --- settings: kept by the page's log store in localStorage ("boralmi.<key>")
// and in the store's records too, so that either alone still has them ---

std::optional<std::string> setting_load(const std::string& key);
// False when the browser keeps neither for the page (private mode, refused).
bool setting_save(const std::string& key, const std::string& value);

// --- time ---
double now_ms();

}  // namespace boralmi::canvas::js
