/*
 * Bridges the C++ browser backend to JavaScript: the EM_JS functions hold the script, and the
 * functions in boralmi::canvas::js wrap them in C++ types. Strings go in as C pointers that the
 * script decodes during the call; results come back as int codes, as values written into the
 * program's heap, or as malloc'd text that the C++ side frees. What must last between calls, such
 * as the drawing context, the restored flag and the list of logs, sits on Module. Drawing does
 * nothing until init_canvas has found a context, and a mount hands over the logs collected before
 * it.
 */
#include "platform/canvas/canvas_js.h"

#include <emscripten.h>

#include <cmath>
#include <cstdlib>
#include <memory>

// clang-format off
// Canvas: the 2D context lives on Module.tavunCanvas for the whole run. A context
// the browser lost and restored comes back empty: Module.tavunCanvasRestored says so.
EM_JS(int, tavun_init_canvas, (int w, int h), {
  var canvas = document.getElementById("canvas");
  if (!canvas || !canvas.getContext) return 0;
  canvas.width = w;
  canvas.height = h;
  Module.tavunCanvas = canvas.getContext("2d");
  if (!Module.tavunCanvasWatched) {
    canvas.addEventListener("contextrestored", function() { Module.tavunCanvasRestored = true; });
    Module.tavunCanvasWatched = true;
  }
  return Module.tavunCanvas ? 1 : 0;
});

// Reading clears the flag, so a restore is reported once, and several restores between two calls
// count as one. The caller has to redraw on a true result, because the next call no longer tells
// of it.
EM_JS(int, tavun_canvas_restored, (), {
  var restored = Module.tavunCanvasRestored === true;
  Module.tavunCanvasRestored = false;
  return restored ? 1 : 0;
});

// Covers the backing store, whose size c.canvas gives, so the fill follows the latest
// tavun_init_canvas without being told the size.
EM_JS(void, tavun_fill, (int r, int g, int b), {
  var c = Module.tavunCanvas;
  if (!c) return;
  c.fillStyle = "rgb(" + r + "," + g + "," + b + ")";
  c.fillRect(0, 0, c.canvas.width, c.canvas.height);
});

// One path serves both shapes: a positive line_width strokes it, zero fills it. The radius is held
// between 0 and half the shorter side, so a 100 x 20 box asked for radius 30 gets min(30, 50, 10)
// = 10. The lower bound matters because roundRect throws on a negative radius, which the outline's
// inset can produce. A browser without roundRect gets square corners.
EM_JS(void, tavun_round_rect, (double x, double y, double w, double h, int r, int g, int b, double radius,
                                double line_width), {
  var c = Module.tavunCanvas;
  if (!c || w <= 0 || h <= 0) return;
  var rad = Math.max(0, Math.min(radius, w / 2, h / 2));
  c.beginPath();
  if (c.roundRect) c.roundRect(x, y, w, h, rad); else c.rect(x, y, w, h);
  var style = "rgb(" + r + "," + g + "," + b + ")";
  if (line_width > 0) {
    c.lineWidth = line_width;
    c.strokeStyle = style;
    c.stroke();
  } else {
    c.fillStyle = style;
    c.fill();
  }
});

// `xy` holds `count` points as x, y pairs of 32-bit integers.
EM_JS(void, tavun_polyline, (const int* xy, int count, int r, int g, int b, int line_width), {
  var c = Module.tavunCanvas;
  if (!c || count < 2) return;
  c.beginPath();
  for (var i = 0; i < count; i++) {
    var x = HEAP32[(xy >> 2) + 2 * i], y = HEAP32[(xy >> 2) + 2 * i + 1];
    if (i === 0) c.moveTo(x, y); else c.lineTo(x, y);
  }
  c.lineWidth = line_width;
  c.lineCap = "round";
  c.lineJoin = "round";
  c.strokeStyle = "rgb(" + r + "," + g + "," + b + ")";
  c.stroke();
});

// Maps alpha from 0..255 to the 0..1 that CSS expects, so 51 becomes 0.2. The layer blends over
// what is already drawn, which makes its place among the drawing calls matter.
EM_JS(void, tavun_white_layer, (int alpha), {
  var c = Module.tavunCanvas;
  if (!c) return;
  c.fillStyle = "rgba(255,255,255," + (alpha / 255) + ")";
  c.fillRect(0, 0, c.canvas.width, c.canvas.height);
});

// Font, baseline and colour are set on each call because they are context state: other drawing
// calls change the fill style, and setting the canvas size resets all of it. The "top" baseline
// makes y the top of the line; the canvas default would put the letters' baseline there.
EM_JS(void, tavun_draw_text, (const char* text, int x, int y, int size, int r, int g, int b), {
  var c = Module.tavunCanvas;
  if (!c) return;
  c.font = "400 " + size + "px \"Boralmi Gothic\", sans-serif";
  c.textBaseline = "top";
  c.fillStyle = "rgb(" + r + "," + g + "," + b + ")";
  c.fillText(UTF8ToString(text), x, y);
});

// Fonts are measured on a context of their own, so they work before the canvas exists.
// Widths are those of weight 800, in which the page shows the question and options.
EM_JS(double, tavun_measure_text, (const char* text, int size), {
  if (!Module.tavunMeasure) Module.tavunMeasure = document.createElement("canvas").getContext("2d");
  var c = Module.tavunMeasure;
  c.font = "800 " + size + "px \"Boralmi Gothic\", sans-serif";
  return c.measureText(UTF8ToString(text)).width;
});

// Asks for every part of both weights once (the page's style sheet carries a
// first part, its files the rest), then reports whether they are all in.
EM_JS(int, tavun_fonts_ready, (), {
  try {
    var parts = [];
    document.fonts.forEach(function(f) {
      var family = f.family.split("\"").join("");
      if (family === "Boralmi Gothic" && (f.weight === "400" || f.weight === "800")) parts.push(f);
    });
    if (!Module.tavunFontsAsked) {
      Module.tavunFontsAsked = true;
      parts.forEach(function(f) { f.load().catch(function() {}); });
    }
    return parts.every(function(f) { return f.status === "loaded"; }) ? 1 : 0;
  } catch (e) {
    return 1;
  }
});

// Canvas metrics: the eight fields in order; anything but a number reads as NaN (missing).
EM_JS(int, tavun_read_canvas_metrics, (double* out), {
  try {
    var m = window.__tavunCanvasMetrics;
    if (m === undefined || m === null) return 0;
    var names = ["left", "top", "width", "height", "clientX", "clientY", "viewportWidth", "viewportHeight"];
    for (var i = 0; i < names.length; i++) {
      var v = m[names[i]];
      HEAPF64[(out >> 3) + i] = typeof v === "number" ? v : NaN;
    }
    return 1;
  } catch (e) {
    return 0;
  }
});

// null and undefined count as missing, as for the canvas metrics.
EM_JS(int, tavun_has_game_ui, (), {
  try {
    var ui = window.__tavunGameUi;
    return ui !== undefined && ui !== null ? 1 : 0;
  } catch (e) {
    return 0;
  }
});

// Calls one operation of window.__tavunGameUi (0 focusCanvas, 1 consumeAction, 2 setState).
// Gives -1 on failure, 0 for null or undefined, 1 boolean, 2 number (both in *number),
// 3 any other value as String(v) in *text (malloc'd).
EM_JS(int, tavun_call_game_ui, (int op, const char* arg, double* number, char** text), {
  try {
    var ui = window.__tavunGameUi;
    var name = ["focusCanvas", "consumeAction", "setState"][op];
    var v = op === 2 ? ui[name](UTF8ToString(arg)) : ui[name]();
    if (op !== 1 || v === null || v === undefined) return 0;
    if (typeof v === "boolean" || typeof v === "number") {
      HEAPF64[number >> 3] = Number(v);
      return typeof v === "boolean" ? 1 : 2;
    }
    var s = String(v);
    var size = lengthBytesUTF8(s) + 1;
    var p = _malloc(size);
    stringToUTF8(s, p, size);
    HEAP32[text >> 2] = p;
    return 3;
  } catch (e) {
    return -1;
  }
});

// Log storage: window.BoralmiLogStore, the page's store (web/storage.js). The
// logs are collected in Module.tavunLogs, then mounted with the folder, and
// with the store's way into the memory file system, where it keeps each
// player's log files for the program to read and writes back the players'
// files it keeps.
// (No comments inside the bodies below: each body becomes one line of script.)
EM_JS(void, tavun_storage_log, (const char* file, const char* header, const char* time_column, const char* rules), {
  Module.tavunLogs = Module.tavunLogs || [];
  var log = {file: UTF8ToString(file), header: UTF8ToString(header), timeColumn: UTF8ToString(time_column)};
  try { log.rules = JSON.parse(UTF8ToString(rules)); } catch (e) {}
  Module.tavunLogs.push(log);
});

// The `files` functions swallow file system errors, so a failed write or append is not reported to
// the store; read gives null instead, and list leaves out what it cannot examine. list walks
// subfolders and returns full paths of regular files, skipping "." and "..", without which the
// walk would not end. append encodes the text first because FS.write counts bytes, not characters.
// The folder is made before the store is mounted, and an existing one does no harm.
EM_JS(void, tavun_storage_mount, (const char* dir_ptr), {
  var dir = UTF8ToString(dir_ptr);
  var files = {
    write: function(path, data) {
      try { FS.writeFile(path, data); } catch (e) {}
    },
    append: function(path, text) {
      try {
        var bytes = new TextEncoder().encode(text);
        var stream = FS.open(path, "a");
        FS.write(stream, bytes, 0, bytes.length);
        FS.close(stream);
      } catch (e) {}
    },
    mkdirTree: function(folder) {
      try { FS.mkdirTree(folder); } catch (e) {}
    },
    list: function(folder) {
      var found = [];
      var walk = function(path) {
        var names;
        try { names = FS.readdir(path); } catch (e) { return; }
        names.forEach(function(name) {
          if (name === "." || name === "..") return;
          var full = path + "/" + name;
          try {
            var mode = FS.stat(full).mode;
            if (FS.isDir(mode)) walk(full); else if (FS.isFile(mode)) found.push(full);
          } catch (e) {}
        });
      };
      walk(folder);
      return found;
    },
    read: function(path) {
      try { return FS.readFile(path); } catch (e) { return null; }
    },
    remove: function(path) {
      try { FS.unlink(path); } catch (e) {}
    }
  };
  try { FS.mkdirTree(dir); } catch (e) {}
  try {
    var store = window.BoralmiLogStore;
    if (store) store.mount({dir: dir, logs: Module.tavunLogs || [], files: files});
  } catch (e) {}
});

// Gives the store's own number, or 2 when there is no store or asking it throws. storage_state()
// reads 0 as loading, 1 as ready and the rest as unavailable, so the numbers here and the switch
// there must change together.
EM_JS(int, tavun_storage_state, (), {
  try {
    return window.BoralmiLogStore ? window.BoralmiLogStore.state() : 2;
  } catch (e) {
    return 2;
  }
});

// The `? 1 : 0` covers the whole && chain, so a missing store and a refusal by the store both come
// back as 0.
EM_JS(int, tavun_storage_append, (const char* path, const char* row), {
  try {
    return window.BoralmiLogStore && window.BoralmiLogStore.append(UTF8ToString(path), UTF8ToString(row)) ? 1 : 0;
  } catch (e) {
    return 0;
  }
});

EM_JS(int, tavun_storage_keep_files, (const char* dir), {
  try {
    return window.BoralmiLogStore && window.BoralmiLogStore.keepFiles(UTF8ToString(dir)) ? 1 : 0;
  } catch (e) {
    return 0;
  }
});

// `texts` holds each move's from and to paths, then its `counts[i]` rows. Gives
// 0 when moved, else why not (malloc'd).
EM_JS(char*, tavun_storage_move_rows, (const char* const* texts, const int* counts, int move_count), {
  var why;
  try {
    var moves = [];
    var at = texts >> 2;
    for (var i = 0; i < move_count; i++) {
      var move = {from: UTF8ToString(HEAPU32[at]), to: UTF8ToString(HEAPU32[at + 1]), rows: []};
      at += 2;
      for (var r = 0; r < HEAP32[(counts >> 2) + i]; r++) move.rows.push(UTF8ToString(HEAPU32[at++]));
      moves.push(move);
    }
    var store = window.BoralmiLogStore;
    why = store ? store.moveRows(moves) : "the page has no log store";
  } catch (e) {
    why = "the log store failed: " + e;
  }
  if (!why) return 0;
  var size = lengthBytesUTF8(why) + 1;
  var p = _malloc(size);
  stringToUTF8(why, p, size);
  return p;
});

// Reading aloud through window.__tavunSpeech (web/speech.js); the sentences come
// as one text, a line feed between two.
EM_JS(int, tavun_speech_available, (), {
  try {
    var speech = window.__tavunSpeech;
    return speech && speech.available() ? 1 : 0;
  } catch (e) {
    return 0;
  }
});

// Splits at line feeds to get the sentences back, so a sentence that itself holds a line feed
// reaches the page as two.
EM_JS(void, tavun_speech_speak, (const char* text), {
  try {
    var speech = window.__tavunSpeech;
    if (speech) speech.speak(UTF8ToString(text).split("\n"));
  } catch (e) {
  }
});

EM_JS(void, tavun_speech_cancel, (), {
  try {
    var speech = window.__tavunSpeech;
    if (speech) speech.cancel();
  } catch (e) {
  }
});

// A setting as the page's store keeps it (web/storage.js): its text (malloc'd)
// in *text and 1, or 0 when there is none.
EM_JS(int, tavun_setting_load, (const char* key, char** text), {
  try {
    var store = window.BoralmiLogStore;
    var v = store ? store.loadSetting(UTF8ToString(key)) : null;
    if (typeof v !== "string") return 0;
    var size = lengthBytesUTF8(v) + 1;
    var p = _malloc(size);
    stringToUTF8(v, p, size);
    HEAP32[text >> 2] = p;
    return 1;
  } catch (e) {
    return 0;
  }
});

// Gives 1 only when the store exists and its saveSetting returns something truthy; an exception
// counts as not saved.
EM_JS(int, tavun_setting_save, (const char* key, const char* value), {
  try {
    var store = window.BoralmiLogStore;
    return store && store.saveSetting(UTF8ToString(key), UTF8ToString(value)) ? 1 : 0;
  } catch (e) {
    return 0;
  }
});
// clang-format on

namespace boralmi::canvas::js {
namespace {

double d(int v) { return static_cast<double>(v); }

// Turns NaN, which the script writes for a field that is no number, into a missing value. Infinity
// is a number to JavaScript and passes the script's type check, so it is sorted out here.
std::optional<double> finite_or_missing(double v) {
  if (std::isfinite(v)) return v;
  return std::nullopt;
}

// Calls an operation of the game-UI object; throws PageError when it fails.
int call_game_ui(int op, const std::string& arg, double& number, std::string& text) {
  // Stays null unless the script returns kind 3, the one case in which it allocates text.
  char* raw = nullptr;
  const int kind = tavun_call_game_ui(op, arg.c_str(), &number, &raw);
  // Takes ownership before anything below can throw, so the script's buffer is freed on each way
  // out. The deleter must be std::free, since the script allocates with _malloc.
  std::unique_ptr<char, decltype(&std::free)> owned(raw, &std::free);
  // Negative covers a missing object, a missing operation and an exception thrown by the page,
  // since the script's one catch takes them all.
  if (kind < 0) throw PageError("__tavunGameUi call failed");
  if (owned) text = owned.get();
  return kind;
}

}  // namespace

bool init_canvas(int width, int height) { return tavun_init_canvas(width, height) != 0; }

bool canvas_restored() { return tavun_canvas_restored() != 0; }

// The colour channels go over as plain ints and the script builds an "rgb(r,g,b)" string from
// them; this interface carries no alpha.
void fill(Color c) { tavun_fill(c.r, c.g, c.b); }

// The line width of 0 is what tells tavun_round_rect to fill instead of stroke.
void fill_rounded_rect(const Rect& r, Color c, int radius) {
  tavun_round_rect(d(r.x), d(r.y), d(r.width), d(r.height), c.r, c.g, c.b, d(radius), 0.0);
}

void stroke_rounded_rect(const Rect& r, Color c, int radius, int line_width) {
  // Without this return a width of 0 would reach tavun_round_rect as its sign for filling, and an
  // outline would become a solid box.
  if (line_width <= 0) return;
  // A canvas stroke is centred on its path, so the path moves in by half the line width to keep
  // the outline inside the rectangle. For a 100 x 50 box at (0, 0) with width 4 and radius 10, the
  // path starts at (2, 2), measures 96 x 46 and has radius 8; the stroke then reaches out 2 to the
  // box's edge. A box no larger than the line leaves no positive size, and the script draws
  // nothing.
  const double half = line_width / 2.0;
  tavun_round_rect(r.x + half, r.y + half, r.width - 2 * half, r.height - 2 * half, c.r, c.g, c.b,
                   radius - half, d(line_width));
}

void stroke_polyline(const std::vector<Point>& points, Color c, int line_width) {
  // Flattens the points into the layout the script reads: (1, 2), (3, 4) becomes 1, 2, 3, 4 with a
  // count of 2 points, not 4 numbers. The vector has to live only until the call returns, as the
  // script reads it at once. With fewer than two points the script returns before touching the
  // data.
  std::vector<int> xy;
  xy.reserve(points.size() * 2);
  for (const Point& p : points) {
    xy.push_back(p.x);
    xy.push_back(p.y);
  }
  tavun_polyline(xy.data(), static_cast<int>(points.size()), c.r, c.g, c.b, line_width);
}

void white_layer(uint8_t alpha) { tavun_white_layer(alpha); }

bool speech_available() { return tavun_speech_available() != 0; }

void speech_speak(const std::vector<std::string>& sentences) {
  std::string text;
  // Puts a line feed before a sentence only once there is text, so "A" and "B" become "A\nB", with
  // none at the ends for the script's split to turn into empty sentences.
  for (const std::string& sentence : sentences) (text.empty() ? text : text += '\n') += sentence;
  tavun_speech_speak(text.c_str());
}

void speech_cancel() { tavun_speech_cancel(); }

std::optional<std::string> setting_load(const std::string& key) {
  char* text = nullptr;
  // On 0 the script has not set `text`, so returning here avoids building a string from null.
  if (tavun_setting_load(key.c_str(), &text) == 0) return std::nullopt;
  // Copies the text before its malloc'd buffer is freed.
  std::string value(text);
  std::free(text);
  return value;
}

bool setting_save(const std::string& key, const std::string& value) {
  return tavun_setting_save(key.c_str(), value.c_str()) != 0;
}

void draw_text(const std::string& text, int x, int y, int pixel_size, Color c) {
  tavun_draw_text(text.c_str(), x, y, pixel_size, c.r, c.g, c.b);
}

double measure_text(const std::string& text, int pixel_size) {
  return tavun_measure_text(text.c_str(), pixel_size);
}

bool fonts_ready() { return tavun_fonts_ready() != 0; }

// The order of v must match the list of names in tavun_read_canvas_metrics, which writes eight
// doubles by position. A missing object gives nothing at all, while an object with some bad fields
// still gives metrics with just those fields missing.
std::optional<CanvasMetrics> read_canvas_metrics() {
  double v[8] = {};
  if (tavun_read_canvas_metrics(v) == 0) return std::nullopt;
  CanvasMetrics m;
  m.left = finite_or_missing(v[0]);
  m.top = finite_or_missing(v[1]);
  m.width = finite_or_missing(v[2]);
  m.height = finite_or_missing(v[3]);
  m.client_x = finite_or_missing(v[4]);
  m.client_y = finite_or_missing(v[5]);
  m.viewport_width = finite_or_missing(v[6]);
  m.viewport_height = finite_or_missing(v[7]);
  return m;
}

bool has_game_ui() { return tavun_has_game_ui() != 0; }

// Both out-values are unused: the script gives 0 for this operation whatever the page returns. The
// call matters for its effect and for the PageError thrown when it fails.
void game_ui_focus_canvas() {
  double number = 0;
  std::string text;
  call_game_ui(0, {}, number, text);
}

PageValue game_ui_consume_action() {
  double number = 0;
  std::string text;
  // The kind keeps the page's types apart: true arrives as kind 1 with number 1 and becomes a
  // bool, while the number 1 arrives as kind 2 and stays a double. Null and undefined give kind 0
  // and end in monostate, meaning no action.
  switch (call_game_ui(1, {}, number, text)) {
    case 1:
      return number != 0.0;
    case 2:
      return number;
    case 3:
      return text;
    default:
      return std::monostate{};
  }
}

void game_ui_set_state(const std::string& json) {
  double number = 0;
  std::string text;
  call_game_ui(2, json, number, text);
}

void storage_mount(const std::string& dir, const std::vector<StoredLog>& logs) {
  // Each call adds one log to the list on Module, and tavun_storage_mount passes that list on, so
  // this loop has to run first. Rules that do not parse as JSON leave the log without rules, but
  // it is still handed over.
  for (const StoredLog& log : logs) {
    tavun_storage_log(log.file_name.c_str(), log.header.c_str(), log.time_column.c_str(),
                      log.row_rules.c_str());
  }
  tavun_storage_mount(dir.c_str());
}

StorageState storage_state() {
  switch (tavun_storage_state()) {
    case 0:
      return StorageState::kLoading;
    case 1:
      return StorageState::kReady;
    default:
      return StorageState::kUnavailable;
  }
}

bool storage_append(const std::string& path, const std::string& row) {
  return tavun_storage_append(path.c_str(), row.c_str()) != 0;
}

bool storage_keep_files(const std::string& dir) { return tavun_storage_keep_files(dir.c_str()) != 0; }

std::string storage_move_rows(const std::vector<RowMove>& moves) {
  // Holds the path strings for the whole call, because string() returns temporaries whose c_str()
  // would not outlive the first loop. It is filled completely before pointers are taken, as
  // growing the vector could move the strings.
  std::vector<std::string> paths;
  paths.reserve(moves.size() * 2);
  for (const RowMove& move : moves) {
    paths.push_back(move.from.string());
    paths.push_back(move.to.string());
  }
  // Builds one flat list that the script walks with a single index. A move with rows r1, r2 and a
  // second one with r3 give from, to, r1, r2, from, to, r3 and counts 2, 1. The script relies on
  // the counts to find where the next move starts, so both lists must be built in the same order.
  std::vector<const char*> texts;
  std::vector<int> counts;
  for (size_t i = 0; i < moves.size(); ++i) {
    texts.push_back(paths[2 * i].c_str());
    texts.push_back(paths[2 * i + 1].c_str());
    for (const std::string& row : moves[i].rows) texts.push_back(row.c_str());
    counts.push_back(static_cast<int>(moves[i].rows.size()));
  }
  // Owns the malloc'd reason, if there is one; null means the rows were moved and becomes the
  // empty string.
  std::unique_ptr<char, decltype(&std::free)> why(
      tavun_storage_move_rows(texts.data(), counts.data(), static_cast<int>(moves.size())), &std::free);
  return why ? std::string(why.get()) : std::string();
}

// Milliseconds as a fractional number, for measuring spans between two calls and not as a calendar
// date.
double now_ms() { return emscripten_get_now(); }

}  // namespace boralmi::canvas::js
