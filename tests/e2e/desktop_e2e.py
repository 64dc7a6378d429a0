#!/usr/bin/env python3
"""End-to-end run of the desktop game in a real X window.

Starts a private Xvfb (no window manager), runs a fresh copy of the built game
there, drives it with xdotool and reads its pixels back over the X protocol.
Screenshots are taken in-process (GetImage on a socket held open for the whole
run), so that the 1.2 s feedback message is caught even on a loaded machine.

Usage: desktop_e2e.py <built boralmi, with assets/ beside it> [--screenshots DIR]
With --screenshots, menu.png, question.png, feedback.png (the first answer's),
feedback_right.png and feedback_wrong.png (when the run saw such an answer),
level_complete.png, stop_question.png, guide.png and progress.png are written to DIR. Needs Xvfb and
xdotool; Python's standard library only.
"""
import argparse
import csv
import json
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                                "scripts", "lib"))
import xvfb  # noqa: E402

BACKGROUND = (250, 250, 245)
WHITE = (255, 255, 255)
PANEL_BORDER = (148, 148, 98)
ACCENT = (204, 128, 6)
SUCCESS = (55, 129, 85)
ERROR = (209, 69, 69)
DARK_GRAY = (106, 110, 128)
RESULT_OVERLAY = (254, 254, 253)  # white at alpha 215 over the background

# The logical screen on a 1920 x 1080 desktop is 1440 x 900 (logical pixels).
SCREEN = (1440, 900)
# Levels 1 and 2 ask which good is cheaper, each good with its price on a line
# of its own: three lines, for which the board grows and the options give way.
OPTION_TOPS = (383, 508, 633, 758)  # options span x 160..1280, 101 high
OPTION_HEIGHT = 101
BOARD_MARGIN = ((175, 216), (1265, 216))  # inside the board, outside the question text
PROMPT_AREA = (188, 150, 1064, 187)
MESSAGE_AREA = (24, 20, 1060, 88)  # the top bar left of the score, where the message after an answer shows
RIGHT_FEEDBACK_SECONDS = 1.2  # how long the message after a right answer stays
STOP_BUTTON = (1380, 64)  # inside the top bar's stop button, at its right end, whatever its label's width
GUIDE_FIRST_LINE = (42, 110, 600, 24)
GUIDE_BAND = (42, 100, 1356, 740)  # between the title and the bottom hint
GUIDE_TEXT_LINES = 15  # the guide's 17 lines less its 2 empty ones
MENU_TITLE_AREA = (520, 80, 400, 80)
# The new player's name field (x, y, width, height), and a place on the start
# button's top edge once the menu names its player above it.
NAME_FIELD = (400, 210, 640, 84)
MENU_START_WITH_NAME = (420, 415)     # on the start button, which the name moved down
MENU_ABOVE_START_WITH_NAME = (420, 385)  # the start button's place without a name
# The menu's buttons (x, y, width, height): 시작하기, then two by two 게임 안내,
# 지난 기록 and 다른 사람, beside which the menu keeps the place of 읽어 주기
# (the run's Speech Dispatcher is not there, but its library is).
MENU_BUTTONS = ((400, 361, 640, 132), (400, 521, 306, 100), (734, 521, 306, 100), (400, 649, 306, 100))

LOG_NAME = "halvek_66_price_compare_sessions.csv"
LOG_HEADER = ("game,status,started_at,ended_at,duration_seconds,language,levels_cleared,"
              "correct_actions,wrong_actions,hints_used,restarts,score")
ANSWERS_NAME = "halvek_66_price_compare_answers.csv"
ANSWERS_HEADER = ("session_started_at,answer_number,level,question,kind,prompt,options,correct_option,"
                  "chosen_option,correct,response_ms,input,answered_at")
DARK_GRAY = (106, 110, 128)
SCORE_CHART = (24, 150, 1392, 190)  # the progress screen's bars at 1440 x 900
RULE = "=" * 60
BANNER = f"{RULE}\n보랄미\n두 물건의 값을 견주어 싼 쪽을 골라 보세요.\n{RULE}\n현재 플랫폼: Linux\n"

# Waits, in seconds. The game counts time in frames, so on a loaded machine its
# 72-frame feedback lasts longer than 1.2 s; the waits leave room for that.
STARTUP_WAIT = 20
SCREEN_CHANGE_WAIT = 10  # a key or click shows its effect within a few frames
FEEDBACK_WAIT = 20  # a right answer's 72 frames of feedback
# After a change of screen presses and keys do nothing for the game's rest
# (its INPUT_REST_MS, read from the build by --rest-ms-from); a loaded machine
# stretches it by a few frames.
REST_MARGIN = 0.2
RUN_LIMIT_SECONDS = 170  # the whole run, as a last resort against a hang


class Abort(Exception):
    """Ends the run: a failed check after which the rest means nothing (counted), or
    a fault of the harness's own, such as an X error or running out of time."""

    def __init__(self, message, counted=False):
        super().__init__(message)
        self.counted = counted


def write_history(folder, games=27):
    """Both logs of a player of five weeks, a game or two most days, every sixth game
    stopped part-way, scores rising: what the progress screen's screenshot shows."""
    logs = os.path.join(folder, "session_logs")
    os.makedirs(logs)
    kinds = [("cheaper",)] * 6 + [("cheaper", "gap")] * 6 + [("gap", "unit")] * 5 + [("unit", "bundle")] * 3
    now = time.time()
    stamp = lambda t: time.strftime("%Y-%m-%dT%H:%M:%S", time.localtime(t))
    sessions, answers = [LOG_HEADER], [ANSWERS_HEADER]
    for n in range(games):
        back = games - 1 - n
        start = now - (back * 1.3 + 0.02) * 86400  # the newest a few minutes ago
        stopped = n % 6 == 4
        asked = 10 + (n * 7) % 50 if stopped else 100
        level_of = lambda a: a // 5
        right = 0
        t = start
        for a in range(asked):
            kind = kinds[level_of(a)][a % len(kinds[level_of(a)])]
            correct = (a * 37 + n * 11) % 100 < 55 + 35 * n // (games - 1)
            right += correct
            ms = 9000 - 150 * n + (a * 53) % 4000
            t += ms / 1000 + 1.2
            answers.append(f"{stamp(start)},{a + 1},{level_of(a) + 1},{a % 5 + 1},{kind},질문 / 어느 쪽?,"
                           f"가 | 나 | 다 | 라,가,{'가' if correct else '나'},{int(correct)},{ms},mouse,{stamp(t)}")
        sessions.append(f"halvek_66_price_compare,{'stopped' if stopped else 'completed'},{stamp(start)},"
                        f"{stamp(t)},{int(t - start)},ko,0,{right},{asked - right},0,0,{right}")
    for name, lines in ((LOG_NAME, sessions), (ANSWERS_NAME, answers)):
        with open(os.path.join(logs, name), "wb") as out:
            out.write("".join(line + "\r\n" for line in lines).encode("utf-8"))


def is_local_time(text):
    """YYYY-MM-DDTHH:MM:SS, zero-padded, without fraction or zone."""
    try:
        return len(text) == 19 and bool(time.strptime(text, "%Y-%m-%dT%H:%M:%S"))
    except ValueError:
        return False


# ---------------------------------------------------------------- X protocol

class XError(Abort):
    """An error reply of the X server, e.g. for a window that no longer exists."""


class X11:
    """A minimal X11 client on the display's Unix socket: window properties,
    GetImage screenshots and the WM_DELETE_WINDOW message a window manager sends."""

    def __init__(self, display):
        self.conn = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.conn.settimeout(10)
        self.conn.connect(f"/tmp/.X11-unix/X{display}")
        self.conn.sendall(struct.pack("<BxHHHHxx", 0x6C, 11, 0, 0, 0))
        status, _, _, _, extra = struct.unpack("<BBHHH", self._read(8))
        setup = self._read(extra * 4)
        if status != 1:
            raise Abort("the X server refused the connection")
        self._parse_setup(setup)
        self.atoms = {}

    def _parse_setup(self, setup):
        vendor_len, = struct.unpack_from("<H", setup, 16)
        screens, formats, self.byte_order = struct.unpack_from("<BBB", setup, 20)
        offset = 32 + vendor_len + (-vendor_len % 4)
        self.bits_per_pixel = {}
        for _ in range(formats):
            depth, bpp, _pad = struct.unpack_from("<BBB", setup, offset)
            self.bits_per_pixel[depth] = bpp
            offset += 8
        self.visual_masks = {}
        for _ in range(screens):
            depths = setup[offset + 39]
            offset += 40
            for _ in range(depths):
                visuals, = struct.unpack_from("<H", setup, offset + 2)
                offset += 8
                for _ in range(visuals):
                    visual, _cls, _bits, _entries, red, green, blue = struct.unpack_from(
                        "<IBBHIII", setup, offset)
                    self.visual_masks[visual] = (red, green, blue)
                    offset += 24

    def _read(self, n):
        data = bytearray()
        while len(data) < n:
            chunk = self.conn.recv(min(n - len(data), 1 << 20))
            if not chunk:
                raise Abort("the X server closed the connection")
            data += chunk
        return bytes(data)

    def _request(self, data):
        """Sends one request and returns its reply header and body; events are skipped."""
        self.conn.sendall(data)
        while True:
            head = self._read(32)
            if head[0] == 0:
                raise XError(f"X error {head[1]} for request {head[10]}")
            if head[0] == 1:
                length, = struct.unpack_from("<I", head, 4)
                return head, self._read(length * 4)

    def atom(self, name):
        if name not in self.atoms:
            raw = name.encode()
            pad = -len(raw) % 4
            head, _ = self._request(struct.pack("<BBHHxx", 16, 0, 2 + (len(raw) + pad) // 4, len(raw))
                                    + raw + b"\0" * pad)
            self.atoms[name], = struct.unpack_from("<I", head, 8)
        return self.atoms[name]

    def text_property(self, window, name):
        head, body = self._request(struct.pack("<BBHIIIII", 20, 0, 6, window, self.atom(name), 0, 0, 1024))
        length, = struct.unpack_from("<I", head, 16)
        return body[:length].decode("utf-8", "replace")

    def geometry(self, window):
        head, _ = self._request(struct.pack("<BxHI", 14, 2, window))
        _x, _y, width, height = struct.unpack_from("<hhHH", head, 12)
        return width, height

    def screenshot(self, window):
        width, height = self.geometry(window)
        head, body = self._request(struct.pack("<BBHIhhHHI", 73, 2, 5, window, 0, 0, width, height, 0xFFFFFFFF))
        depth, visual = head[1], struct.unpack_from("<I", head, 8)[0]
        if self.bits_per_pixel.get(depth) != 32 or visual not in self.visual_masks:
            raise Abort(f"unsupported window format: depth {depth}, visual {visual:#x}")
        rgb = bytearray(width * height * 3)
        for channel, mask in enumerate(self.visual_masks[visual]):
            byte = (mask & -mask).bit_length() // 8  # the lowest set bit's byte in the pixel
            if self.byte_order == 1:
                byte = 3 - byte
            rgb[channel::3] = body[byte:width * height * 4:4]
        return Shot(width, height, bytes(rgb))

    def close_window(self, window):
        protocols, delete = self.atom("WM_PROTOCOLS"), self.atom("WM_DELETE_WINDOW")
        event = struct.pack("<BBHII5I", 33, 32, 0, window, protocols, delete, 0, 0, 0, 0)
        # An empty event mask sends the event to the client that created the window.
        self.conn.sendall(struct.pack("<BBHII", 25, 0, 11, window, 0) + event)
        self.geometry(window)  # round trip: an error from SendEvent would arrive first


class Shot:
    """One screenshot of the game window as packed RGB."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def _rows(self, area):
        x, y, w, h = area
        for row in range(y, y + h):
            start = (row * self.width + x) * 3
            yield self.rgb[start:start + w * 3]

    def count(self, colour, area, tolerance=0):
        """Number of pixels of this colour in the area (x, y, w, h), each channel
        within the tolerance (a scaled picture blends neighbouring pixels)."""
        if tolerance:
            return sum(1 for row in self._rows(area) for i in range(0, len(row), 3)
                       if all(abs(row[i + c] - colour[c]) <= tolerance for c in range(3)))
        target, found = bytes(colour), 0
        for row in self._rows(area):
            i = row.find(target)
            while i != -1:
                if i % 3 == 0:  # only matches that start a pixel
                    found += 1
                i = row.find(target, i + (3 if i % 3 == 0 else 1))
        return found

    def shades(self, area):
        """Number of distinct colours in the area: antialiased text gives many, a plain fill one or two."""
        return len({row[i:i + 3] for row in self._rows(area) for i in range(0, len(row), 3)})

    def crop(self, area):
        """The pixels of the area (x, y, w, h) as bytes, row by row."""
        return b"".join(self._rows(area))

    def dark_rows(self, area, below=150):
        """For each row of the area, whether a pixel there is dark (text)."""
        return [any(row[i] < below for i in range(0, len(row), 3)) for row in self._rows(area)]

    def __eq__(self, other):
        return isinstance(other, Shot) and (self.width, self.height, self.rgb) == (
            other.width, other.height, other.rgb)

    def save_png(self, path):
        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
        stride = self.width * 3
        raw = b"".join(b"\0" + self.rgb[r * stride:(r + 1) * stride] for r in range(self.height))
        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n")
            out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)))
            out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
            out.write(chunk(b"IEND", b""))


# ---------------------------------------------------------------- the harness

class Harness:
    def __init__(self, binary, shot_dir, rest):
        self.binary, self.shot_dir, self.rest = binary, shot_dir, rest
        self.passed = self.failed = 0
        self.started = time.monotonic()
        self.tmp = tempfile.mkdtemp(prefix="boralmi-e2e.")
        # What the game remembers for its player (the player chosen last) stays in the run's folder.
        os.environ["XDG_DATA_HOME"] = os.path.join(self.tmp, "data")
        self.xvfb = self.game = self.game_dir = self.log_dir = self.display = None
        self.x = self.window = self.shot = None
        self.kept = {}
        self.answers = self.correct_seen = 0

    # -- bookkeeping

    def check(self, what, ok, detail=""):
        if ok:
            self.passed += 1
        else:
            self.failed += 1
            print(f"FAIL: {what}" + (f" ({detail})" if detail else ""), file=sys.stderr)
        return ok

    def require(self, what, ok, detail=""):
        if not self.check(what, ok, detail):
            raise Abort(what, counted=True)

    def step(self, name):
        print(f"{time.monotonic() - self.started:6.1f}s {name}", flush=True)

    def pixel_is(self, what, x, y, colour, shot=None):
        got = (shot or self.shot).pixel(x, y)
        return self.check(what, got == colour, f"pixel ({x},{y}) is {got}, want {colour}")

    def has_text(self, what, area):
        shades = self.shot.shades(area)
        return self.check(what, shades >= 8, f"{shades} colours in {area}")

    # -- X and the game

    def start_xvfb(self, size="1920x1080"):
        try:
            self.xvfb, display = xvfb.start(size, log=os.path.join(self.tmp, f"xvfb-{size}.log"))
        except RuntimeError as error:
            self.require("Xvfb starts and reports its display", False, str(error))
        self.display = display
        os.environ["DISPLAY"] = f":{display}"
        self.x = X11(display)

    def launch(self, name, prepare=None):
        """Runs a fresh copy of the game in its own folder, so its logs start empty
        (or as `prepare`, given the folder, leaves them)."""
        folder = os.path.join(self.tmp, name)
        os.makedirs(folder)
        if prepare:
            prepare(folder)
        shutil.copy2(self.binary, os.path.join(folder, "boralmi"))
        shutil.copytree(os.path.join(os.path.dirname(self.binary), "assets"), os.path.join(folder, "assets"))
        self.run_program("./boralmi", folder, os.path.join(folder, "session_logs"))

    def run_program(self, program, folder, log_dir, env_changes=None):
        """Starts the game with `folder` as its working folder and for its stdout.txt and
        stderr.txt, expecting its session log in `log_dir`; waits for its menu and focuses it."""
        env = dict(os.environ)
        env.pop("SDL_VIDEODRIVER", None)
        env.update(env_changes or {})
        self.game_dir, self.log_dir = folder, log_dir
        with open(os.path.join(folder, "stdout.txt"), "wb") as out, \
                open(os.path.join(folder, "stderr.txt"), "wb") as err:
            self.game = subprocess.Popen([program], cwd=folder, env=env, stdout=out, stderr=err,
                                         start_new_session=True)
        self.require("the game opens its window and shows the menu", self._find_window())
        self.xdotool("windowfocus", "--sync", str(self.window))

    def _find_window(self):
        """The game's window once it shows the menu. SDL may replace the first window it
        maps when it sets up its renderer, so a window id counts only once it is drawn."""
        deadline = time.monotonic() + STARTUP_WAIT
        while time.monotonic() < deadline and self.game.poll() is None:
            for window in self.xdotool("search", "--onlyvisible", "--pid", str(self.game.pid)).split():
                try:
                    self.shot = self.x.screenshot(int(window))
                except XError:
                    continue
                if self.shot.pixel(5, 5) == BACKGROUND:
                    self.window = int(window)
                    return True
            time.sleep(0.15)
        return False

    def xdotool(self, *args, timeout=5):
        try:
            return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=timeout).stdout
        except subprocess.TimeoutExpired:
            return ""

    def key(self, name):
        self.xdotool("key", "--clearmodifiers", name)

    def click(self, x, y, button=1, repeat=1):
        """Clicks at a position of the window, which shows the logical screen 1:1."""
        self.xdotool("mousemove", "--window", str(self.window), str(x), str(y),
                     "click", "--repeat", str(repeat), str(button))

    def take(self):
        self.shot = self.x.screenshot(self.window)
        return self.shot

    def wait_for(self, seconds, predicate):
        """Takes screenshots until the predicate holds for one; false when time runs out."""
        deadline = time.monotonic() + seconds
        while True:
            if predicate(self.take()):
                return True
            if time.monotonic() > deadline:
                return False
            time.sleep(0.15)

    def keep(self, name):
        self.kept[name] = self.shot
        if self.shot_dir:
            self.shot.save_png(os.path.join(self.shot_dir, f"{name}.png"))

    def wait_exit(self, seconds=10):
        try:
            return self.game.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            self._stop(self.game, group=True)
            return "hung"

    @staticmethod
    def _stop(process, group=False):
        """Ends a process this harness started; with group, also whatever it started in its session."""
        def send(sig):
            try:
                if group:
                    os.killpg(process.pid, sig)
                else:
                    process.send_signal(sig)
            except ProcessLookupError:
                pass
        if process.poll() is None:
            send(signal.SIGTERM)
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                send(signal.SIGKILL)
                process.wait()
        if group:
            send(signal.SIGKILL)

    def cleanup(self):
        if self.x:
            self.x.conn.close()
        if self.game:
            self._stop(self.game, group=True)
        if self.xvfb:
            self._stop(self.xvfb)
        if self.failed:
            if self.shot:
                self.shot.save_png(os.path.join(self.tmp, "last_screenshot.png"))
            print(f"kept for inspection: {self.tmp}", file=sys.stderr)
        else:
            shutil.rmtree(self.tmp, ignore_errors=True)

    # -- what the screen shows

    @staticmethod
    def toast(shot, area=MESSAGE_AREA, tolerance=0):
        """SUCCESS, ERROR, None (no message) or 'both' for the colours of the message after an answer."""
        ok, bad = shot.count(SUCCESS, area, tolerance), shot.count(ERROR, area, tolerance)
        seen = {(True, False): "SUCCESS", (False, True): "ERROR", (False, False): None}
        return seen.get((ok > 0, bad > 0), "both")

    @staticmethod
    def mark_on(shot, index):
        """SUCCESS, ERROR, None or 'both' for the mark at the right end of an option (its sign and word)."""
        return Harness.toast(shot, (1000, OPTION_TOPS[index] + 10, 270, OPTION_HEIGHT - 20))

    @staticmethod
    def label_area(index):
        return (420, OPTION_TOPS[index] + 22, 560, 70)

    @staticmethod
    def ring_on(shot, index):
        """The focus ring's left side (6 px outside the option, 4 px wide) stands beside that option only."""
        beside = [shot.pixel(155, top + OPTION_HEIGHT // 2) == ACCENT for top in OPTION_TOPS]
        return beside == [i == index for i in range(4)] and shot.pixel(720, OPTION_TOPS[index] - 5) == ACCENT

    @staticmethod
    def menu_ring(shot):
        """The index of the menu button whose focus ring's left side stands beside it; None for none or more."""
        ringed = [i for i, (x, y, w, h) in enumerate(MENU_BUTTONS) if shot.pixel(x - 5, y + h // 2) == ACCENT]
        return ringed[0] if len(ringed) == 1 else None

    @staticmethod
    def overlaid(shot):
        """The pale layer of a result screen or of the stop question covers the screen's corner."""
        return Harness.pale(shot.pixel(5, 5))

    @staticmethod
    def pale(c):
        """A pixel of the background under the pale layer."""
        return all(abs(a - b) <= 1 for a, b in zip(c, RESULT_OVERLAY)) and c != WHITE

    @staticmethod
    def stop_question(shot):
        """The stop question: the pale layer, and a focus ring on its panel in the screen's middle."""
        return Harness.overlaid(shot) and shot.count(ACCENT, (300, 250, 840, 420)) > 0

    @staticmethod
    def board_shown(shot):
        return all(shot.pixel(x, y) == WHITE for x, y in BOARD_MARGIN)

    @staticmethod
    def in_menu(shot):
        return all(shot.pixel(x, y) == BACKGROUND for x, y in BOARD_MARGIN)

    def settle(self):
        """Waits out the rest after a change of screen in which presses and keys do nothing."""
        time.sleep(self.rest + REST_MARGIN)

    def press_until(self, press, predicate, seconds=SCREEN_CHANGE_WAIT):
        """Presses until the screen shows the effect: a press the game rests from (a loaded machine
        may stretch its half second) is made again. Safe for a press that changes the screen, since
        the new screen rests from the next press for the next half second."""
        deadline = time.monotonic() + seconds
        while True:
            press()
            if self.wait_for(1.0, predicate):
                return True
            if time.monotonic() > deadline:
                return False

    def answer(self, how):
        """Answers with a key or a click and waits for the message; counts the answer and its colour."""
        self.settle()
        shown = self.press_until(how, lambda s: self.toast(s) in ("SUCCESS", "ERROR"))
        self.require("an answer shows a SUCCESS or ERROR message in the top bar", shown,
                     f"message {self.toast(self.shot)}")
        self.answers += 1
        verdict = self.toast(self.shot)
        self.correct_seen += verdict == "SUCCESS"
        name = "feedback_right" if verdict == "SUCCESS" else "feedback_wrong"
        if name not in self.kept:
            self.keep(name)
        return verdict

    def check_marks(self, chosen, verdict, before):
        """The options' marks after an answer on option `chosen`, and option 4's label untouched."""
        marks = [self.mark_on(self.shot, i) for i in range(4)]
        if verdict == "SUCCESS":
            self.check("a right answer marks the chosen option alone, in SUCCESS",
                       marks == ["SUCCESS" if i == chosen else None for i in range(4)], marks)
        else:
            self.check("a wrong answer marks the chosen option in ERROR and one other in SUCCESS",
                       marks[chosen] == "ERROR" and sorted(m for m in marks if m) == ["ERROR", "SUCCESS"], marks)
        untouched = self.shot.crop(self.label_area(3)) == before.crop(self.label_area(3))
        self.check("option 4's label is untouched during the feedback", untouched)

    def go_on(self, verdict):
        """Ends the feedback: a wrong answer's stays until a press, a right one's ends by itself."""
        if verdict == "ERROR":
            time.sleep(2)
            self.check("the feedback after a wrong answer stays until a press",
                       self.toast(self.take()) == "ERROR" and self.shot.count(DARK_GRAY, MESSAGE_AREA) > 0,
                       "the message or its hint is gone")
            self.press_until(lambda: self.key("Return"), lambda s: self.toast(s) is None)
        self.require("the feedback ends", self.wait_for(FEEDBACK_WAIT, lambda s: self.toast(s) is None))

    def log_rows(self):
        path = os.path.join(self.log_dir, LOG_NAME)
        self.require(f"the session log {LOG_NAME} exists", os.path.isfile(path))
        with open(path, "rb") as f:
            return f.read()

    def check_log(self, status, answers, correct=None):
        data = self.log_rows()
        self.check("every line of the log ends in CR LF",
                   data.endswith(b"\r\n") and data.count(b"\n") == data.count(b"\r\n"), repr(data[-40:]))
        lines = data.decode("utf-8").splitlines()
        self.check("the log holds the header and exactly one data row", len(lines) == 2, f"{len(lines)} lines")
        self.check("the log starts with the header, once",
                   lines[:1] == [LOG_HEADER] and lines.count(LOG_HEADER) == 1)
        fields = lines[1].split(",") if len(lines) > 1 else []
        if not self.check("the data row has 12 fields", len(fields) == 12, repr(lines[1:])):
            return
        game, got_status, started, ended, duration, language, *counts = fields
        self.check("the row names the game", game == "halvek_66_price_compare", game)
        self.check(f"the row's status is {status}", got_status == status, got_status)
        self.check("started_at and ended_at are local times to the second, in order",
                   is_local_time(started) and is_local_time(ended) and started <= ended,
                   f"{started} .. {ended}")
        self.check("duration_seconds is a whole number", duration.isdigit(), duration)
        self.check("language is ko", language == "ko", language)
        self.check("all counters are integers", all(c.isdigit() for c in counts), counts)
        levels, right, wrong, hints, restarts, score = (int(c) if c.isdigit() else -1 for c in counts)
        self.check("levels_cleared, hints_used and restarts are 0",
                   (levels, hints, restarts) == (0, 0, 0), counts)
        self.check(f"correct + wrong = {answers} answers", right + wrong == answers, f"{right} + {wrong}")
        self.check("score equals correct_actions", score == right, counts)
        if correct is not None:
            self.check(f"correct_actions matches the {correct} SUCCESS toasts seen", right == correct, right)

    # ------------------------------------------------------------ the steps

    def step_menu(self):
        self.step("menu")
        title = self.x.text_property(self.window, "_NET_WM_NAME")
        self.check("the window is titled 보랄미", title == "보랄미", title)
        size = self.x.geometry(self.window)
        self.check("the window is 1440x900 on a 1920x1080 desktop", size == SCREEN, size)
        self.keep("menu")
        self.pixel_is("menu background beside the buttons", 200, 450, BACKGROUND)
        self.pixel_is("menu background in the bottom-right corner", 1435, 895, BACKGROUND)
        self.has_text("the menu shows its title", MENU_TITLE_AREA)
        sx, sy, sw, sh = MENU_BUTTONS[0]
        self.pixel_is("the start button is filled", sx + 20, sy + 14, SUCCESS)
        self.has_text("the start button has its label", (sx + 150, sy + 20, sw - 300, sh - 40))
        for name, (x, y, w, h) in zip(("guide", "past games", "other player"), MENU_BUTTONS[1:]):
            self.pixel_is(f"the {name} button is framed", x, y + h // 2, DARK_GRAY)
            self.has_text(f"the {name} button has its label", (x + 60, y + 15, w - 120, h - 30))
        self.check("the focus ring is on the start button", self.menu_ring(self.shot) == 0)
        self.check("no hint lines under the buttons", self.shot.shades((320, 790, 800, 100)) == 1)

    def step_question(self):
        self.step("question")
        self.key("space")
        self.require("Space in the menu shows the first question",
                     self.wait_for(SCREEN_CHANGE_WAIT, self.board_shown))
        self.keep("question")
        self.pixel_is("the board's border at its top edge", 720, 130, PANEL_BORDER)
        self.has_text("the board shows the question", PROMPT_AREA)
        for i, top in enumerate(OPTION_TOPS):
            self.pixel_is(f"option {i} border at its top edge", 720, top, PANEL_BORDER)
            self.pixel_is(f"option {i} border at its left edge", 160, top + OPTION_HEIGHT // 2, PANEL_BORDER)
            self.pixel_is(f"option {i} filled white", 300, top + OPTION_HEIGHT // 2, WHITE)
            self.has_text(f"option {i} has a label", (420, top + 22, 600, 70))
        self.pixel_is("the gap between options 0 and 1 is background", 720, 495, BACKGROUND)
        self.check("the focus ring starts on option 0", self.ring_on(self.shot, 0))
        self.check("no toast before an answer", self.toast(self.shot) is None)

    def step_focus_down(self):
        self.step("focus down")
        self.settle()
        self.key("Down")
        self.check("Down moves the focus ring to option 1",
                   self.wait_for(SCREEN_CHANGE_WAIT, lambda s: self.ring_on(s, 1)))

    def step_feedback(self):
        self.step("feedback")
        question = self.shot
        verdict = self.answer(lambda: self.key("Return"))
        self.keep("feedback")
        self.check("the focus ring stays on option 1 during the feedback", self.ring_on(self.shot, 1))
        self.check("the question stays during the feedback", self.board_shown(self.shot) and
                   self.shot.crop(PROMPT_AREA) == question.crop(PROMPT_AREA))
        self.check_marks(1, verdict, question)
        self.go_on(verdict)
        self.check("the next question shows with the focus on option 0",
                   self.wait_for(SCREEN_CHANGE_WAIT, lambda s: self.board_shown(s) and self.ring_on(s, 0)))

    def step_rest_of_level_by_clicks(self):
        self.step("rest of level 1 by clicks")
        for option in (2, 3, 0):
            question = self.shot
            verdict = self.answer(lambda: self.click(700, OPTION_TOPS[option] + OPTION_HEIGHT // 2))
            self.check(f"a click on option {option} moves the focus ring there", self.ring_on(self.shot, option))
            self.check_marks(option, verdict, question)
            self.go_on(verdict)
            self.require("the next question shows",
                         self.wait_for(FEEDBACK_WAIT, lambda s: self.toast(s) is None and self.board_shown(s)))
        self.go_on(self.answer(lambda: self.click(1200, OPTION_TOPS[1] + 10)))
        self.require("after the fifth answer the level result shows",
                     self.wait_for(FEEDBACK_WAIT, self.overlaid), self.shot.pixel(5, 5))
        self.keep("level_complete")
        self.check("the result's white layer covers the whole screen",
                   all(self.pale(self.shot.pixel(x, y)) for x, y in (BOARD_MARGIN[0], (1435, 895), (720, 850))))
        self.check("the result title is drawn in the SUCCESS colour",
                   self.shot.count(SUCCESS, (420, 330, 600, 80)) > 0)
        self.has_text("the level score line is drawn", (470, 405, 500, 50))

    def step_next_level_then_stop(self):
        self.step("next level, then the stop question")
        self.settle()
        self.require("Space on the level result shows the next level's question",
                     self.press_until(lambda: self.key("space"), self.board_shown))
        self.check("the new level starts with the focus on option 0", self.ring_on(self.shot, 0))
        self.answer(lambda: self.click(720, OPTION_TOPS[0] + OPTION_HEIGHT // 2))
        # Keys that open and close the question are pressed once each, after the rest.
        self.settle()
        self.key("Escape")
        self.require("Escape during the feedback asks whether to stop",
                     self.wait_for(SCREEN_CHANGE_WAIT, self.stop_question))
        self.keep("stop_question")
        self.settle()
        self.key("Escape")
        self.require("Escape again keeps playing",
                     self.wait_for(SCREEN_CHANGE_WAIT, lambda s: not self.overlaid(s) and self.board_shown(s)))
        # After a right answer the feedback's time runs on once the question is gone, and the next
        # question rests from presses: the click waits until both are over (a wrong answer's
        # feedback waits for a press meanwhile).
        time.sleep(RIGHT_FEEDBACK_SECONDS)
        self.settle()
        self.click(*STOP_BUTTON)
        self.require("the top bar's stop button asks the same question",
                     self.wait_for(SCREEN_CHANGE_WAIT, self.stop_question))
        panel = (250, 290, 940, 320)  # inside the question's panel, which hides the game under it
        self.check("the question looks as it did by Escape",
                   self.shot.crop(panel) == self.kept["stop_question"].crop(panel))
        self.settle()
        self.key("Right")
        self.key("Return")
        self.require("그만하기 returns to the menu", self.wait_for(SCREEN_CHANGE_WAIT, self.in_menu))
        self.check("the menu looks as it did at the start", self.shot == self.kept["menu"])

    def step_log_after_escape(self):
        self.step("session log")
        self.check("six answers were given", self.answers == 6, self.answers)
        self.check_log("stopped", self.answers, self.correct_seen)

    def step_answers_log(self):
        self.step("answers log")
        path = os.path.join(self.game_dir, "session_logs", ANSWERS_NAME)
        self.require(f"the answers log {ANSWERS_NAME} exists", os.path.isfile(path))
        with open(path, "rb") as f:
            lines = f.read().decode("utf-8").split("\r\n")
        self.check("the answers log holds its header and one row per answer, each ending in CR LF",
                   lines[0] == ANSWERS_HEADER and lines[-1] == "" and len(lines) == self.answers + 2,
                   f"{len(lines)} pieces")
        started = self.log_rows().decode("utf-8").splitlines()[1].split(",")[2]
        rows = [line.rsplit(",", 4) for line in lines[1:-1]]
        self.check("each row joins the game's session row", all(line.startswith(started + ",") for line in lines[1:-1]))
        self.check("the first answer came by keyboard, the others by clicks",
                   [r[3] for r in rows] == ["keyboard"] + ["mouse"] * (self.answers - 1), [r[3] for r in rows])
        times = [int(r[2]) for r in rows]
        self.check("every answer took a plausible time, from 0.01 s to a minute",
                   all(10 <= ms <= 60000 for ms in times), times)
        self.check(f"{self.correct_seen} of the rows are right answers",
                   sum(r[1] == "1" for r in rows) == self.correct_seen, [r[1] for r in rows])

    def step_guide(self):
        self.step("guide")
        self.settle()
        self.require("I in the menu opens the guide",
                     self.press_until(lambda: self.key("i"), lambda s: s != self.kept["menu"]))
        self.keep("guide")
        self.has_text("the guide shows its title", (520, 20, 400, 70))
        self.has_text("the guide shows its first line", GUIDE_FIRST_LINE)
        rows = self.shot.dark_rows(GUIDE_BAND)
        runs = sum(1 for i, dark in enumerate(rows) if dark and (i == 0 or not rows[i - 1]))
        self.check("the guide's lines stand apart, none over its neighbour", runs == GUIDE_TEXT_LINES,
                   f"{runs} runs of text rows")
        self.click(720, 450, button=5, repeat=3)
        time.sleep(1)
        self.check("the wheel leaves a guide whose lines all fit where it is", self.take() == self.kept["guide"])
        self.require("Escape leaves the guide for the menu",
                     self.press_until(lambda: self.key("Escape"), lambda s: s == self.kept["menu"]))

    def step_menu_buttons(self):
        self.step("the menu's buttons by keys and clicks")

        def centre(i):
            x, y, w, h = MENU_BUTTONS[i]
            return x + w // 2, y + h // 2
        self.settle()
        self.key("Down")
        self.check("Down moves the ring to the guide button",
                   self.wait_for(SCREEN_CHANGE_WAIT, lambda s: self.menu_ring(s) == 1), self.menu_ring(self.shot))
        self.key("Down")
        self.key("Up")
        self.key("Return")
        self.require("Down, Up and Return on the guide button open the guide",
                     self.wait_for(SCREEN_CHANGE_WAIT, lambda s: s == self.kept["guide"]))
        self.settle()
        self.key("Escape")
        self.require("back in the menu, the ring is on the start button again",
                     self.wait_for(SCREEN_CHANGE_WAIT, lambda s: s == self.kept["menu"]))
        self.settle()
        self.click(*centre(2))
        self.require("a click on 지난 기록 opens the past games",
                     self.wait_for(SCREEN_CHANGE_WAIT, lambda s: s != self.kept["menu"] and not self.in_menu(s)))
        self.settle()
        self.key("Escape")
        self.require("Escape leaves them for the menu",
                     self.wait_for(SCREEN_CHANGE_WAIT, lambda s: s == self.kept["menu"]))
        self.settle()
        self.click(*centre(1))
        self.require("a click on 게임 안내 opens the guide",
                     self.wait_for(SCREEN_CHANGE_WAIT, lambda s: s == self.kept["guide"]))
        self.settle()
        self.key("Escape")
        self.require("and Escape goes back", self.wait_for(SCREEN_CHANGE_WAIT, lambda s: s == self.kept["menu"]))
        self.settle()
        self.click(200, centre(0)[1])
        time.sleep(1)
        self.check("a click beside the buttons does nothing", self.take() == self.kept["menu"])

    def step_players(self):
        self.step("fourth run: a new player typed in Hangul plays on a record of their own")
        self.launch("players")
        self.settle()
        x, y, w, h = MENU_BUTTONS[3]
        self.require("a click on 다른 사람 opens the list of players",
                     self.press_until(lambda: self.click(x + w // 2, y + h // 2),
                                      lambda s: s != self.kept["menu"] and self.in_menu(s)))
        players = self.shot
        self.settle()
        # The ring starts on the one listed (the unnamed player); down to the foot row, left to 새 사람 추가.
        self.key("Down")
        self.key("Left")
        self.key("Return")
        self.require("Down, Left and Return open the new player's form",
                     self.wait_for(SCREEN_CHANGE_WAIT, lambda s: s != players and s.count(ACCENT, NAME_FIELD) > 0))
        self.settle()
        empty_form = self.shot
        self.xdotool("type", "--delay", "120", "김영희")
        self.check("the name shows in its field as it is typed",
                   self.wait_for(SCREEN_CHANGE_WAIT, lambda s: s.shades(NAME_FIELD) > empty_form.shades(NAME_FIELD)))
        self.key("Tab")
        self.xdotool("type", "--delay", "120", "P017")
        time.sleep(0.5)
        typed = self.take()
        named_menu = lambda s: (self.in_menu(s) and s.pixel(*MENU_START_WITH_NAME) == SUCCESS
                                and s.pixel(*MENU_ABOVE_START_WITH_NAME) == BACKGROUND)
        self.key("Return")
        # Added, not chosen: the list shows again, the ring on the new name, which Return chooses.
        self.require("Return adds the player to the list, which shows again",
                     self.wait_for(SCREEN_CHANGE_WAIT, lambda s: s != typed and not named_menu(s)))
        self.settle()
        self.key("Return")
        self.require("Return on the new name goes back to the menu, which names them",
                     self.wait_for(SCREEN_CHANGE_WAIT, named_menu))
        self.settle()
        self.require("Return starts a game", self.press_until(lambda: self.key("Return"), self.board_shown))
        self.settle()
        self.key("Return")
        with open(os.path.join(self.log_dir, "players", "players.json"), encoding="utf-8") as f:
            added = json.load(f)["players"]
        self.require("the list holds the one player added", len(added) == 1, added)
        folder = os.path.join(self.log_dir, "players", added[0]["id"])
        answers = os.path.join(folder, ANSWERS_NAME)
        self.require("the answer's row is in the player's own folder",
                     wait_until(SCREEN_CHANGE_WAIT, lambda: os.path.exists(answers)), answers)
        with open(answers, encoding="utf-8", newline="") as f:
            rows = list(csv.reader(f))
        self.check("the player's answers log holds its header and the one answer", len(rows) == 2, rows)
        self.check("the unnamed player's log folder has no answers log",
                   not os.path.exists(os.path.join(self.log_dir, ANSWERS_NAME)))
        with open(os.path.join(self.log_dir, "players", "players.json"), encoding="utf-8") as f:
            listed = json.load(f)
        self.check("the player list names 김영희 with the study code P017",
                   [(p["name"], p["code"]) for p in listed["players"]] == [("김영희", "P017")], listed)
        self.x.close_window(self.window)
        self.check("closing the window ends the game with status 0", self.wait_exit() == 0)
        with open(os.path.join(folder, LOG_NAME), encoding="utf-8", newline="") as f:
            sessions = list(csv.reader(f))
        self.check("the player's session log holds the game, stopped", len(sessions) == 2 and "stopped" in sessions[1],
                   sessions)

    def step_close_window(self):
        self.step("close the window")
        self.x.close_window(self.window)
        status = self.wait_exit()
        self.check("closing the window ends the game with status 0", status == 0, status)
        with open(os.path.join(self.game_dir, "stdout.txt"), "rb") as f:
            out = f.read().decode("utf-8", "replace")
        self.check("stdout is exactly the five banner lines", out == BANNER, repr(out))
        lines = self.log_rows().count(b"\r\n")
        self.check("closing in the menu writes no further row", lines == 2, f"{lines} lines")

    def step_resized_run_ended_by_sigterm(self):
        self.step("second run: a resized window, then SIGTERM during play")
        self.launch("resized")
        self.key("Return")
        self.require("Return in the menu starts a game", self.wait_for(SCREEN_CHANGE_WAIT, self.board_shown))
        # At 1440 x 450 the logical screen is shown at half size, centred, with bars
        # 360 px wide at both sides: logical (x, y) lands on (360 + x / 2, y / 2).
        self.xdotool("windowsize", "--sync", str(self.window), "1440", "450")
        def scaled(shot):  # the board's left margin moved right; where it stood 1:1 is a bar now
            return shot.pixel(447, 108) == WHITE and shot.pixel(175, 216) == BACKGROUND
        self.check("a resized window shows the whole screen scaled to fit, with bars at the sides",
                   self.wait_for(SCREEN_CHANGE_WAIT, scaled), f"{self.shot.width}x{self.shot.height}")
        self.pixel_is("the focus ring stands at half size around option 0", 720, (OPTION_TOPS[0] - 5) // 2, ACCENT)
        # (720, 210) is option 0 on the scaled picture but the board in window pixels.
        self.settle()
        self.click(720, 210)
        toast_area, blend = (372, 10, 620, 44), 8  # the top bar left of the score, at half size

        def toast_shown(shot):
            return self.toast(shot, toast_area, blend) in ("SUCCESS", "ERROR")
        shown = self.wait_for(SCREEN_CHANGE_WAIT, toast_shown)
        self.check("a click on the scaled option 0 answers it", shown,
                   f"toast {self.toast(self.shot, toast_area, blend)}")
        self.game.send_signal(signal.SIGTERM)
        status = self.wait_exit()
        self.check("SIGTERM during play ends the game with status 0", status == 0, status)
        self.check_log("stopped", 1 if shown else 0)

    def step_progress(self):
        self.step("third run: the progress screen of a long history")
        self.launch("history", write_history)
        self.check("the menu looks as in the first run", self.shot == self.kept["menu"])
        self.settle()
        self.require("R in the menu opens the progress screen",
                     self.press_until(lambda: self.key("r"), lambda s: s.count(SUCCESS, SCORE_CHART) > 0))
        self.keep("progress")
        self.has_text("the progress screen shows its title", (520, 0, 400, 90))
        self.check("the stopped games' bars are outlined",
                   self.shot.count(DARK_GRAY, SCORE_CHART) > 20, self.shot.count(DARK_GRAY, SCORE_CHART))
        self.check("the calendar marks played days", self.shot.count(SUCCESS, (860, 480, 560, 360)) > 1000)
        self.settle()
        self.click(720, 450)
        self.check("a press goes back to the menu",
                   self.wait_for(SCREEN_CHANGE_WAIT, lambda s: s == self.kept["menu"]))
        self.x.close_window(self.window)
        self.check("closing the window in the menu ends the game with status 0", self.wait_exit() == 0)

    def step_small_display(self):
        self.step("fifth run: a 1280 x 720 display")
        self.x.conn.close()
        self.x = None
        self._stop(self.xvfb)
        self.start_xvfb("1280x720")
        self.launch("small")
        size = self.x.geometry(self.window)
        width, height = size
        # The logical screen is 1220 x 740 there; the window keeps its aspect within the display.
        self.check("on a 1280 x 720 display the window opens within it, the screen's aspect kept",
                   width <= 1280 and height <= 720 and abs(width * 740 - height * 1220) <= 1220, size)
        self.game.send_signal(signal.SIGTERM)
        status = self.wait_exit()
        self.check("SIGTERM in the menu ends the game with status 0", status == 0, status)

    def steps(self):
        return (self.start_xvfb, lambda: self.launch("main"), self.step_menu, self.step_question,
                self.step_focus_down, self.step_feedback, self.step_rest_of_level_by_clicks,
                self.step_next_level_then_stop, self.step_log_after_escape, self.step_answers_log, self.step_guide,
                self.step_menu_buttons, self.step_close_window, self.step_resized_run_ended_by_sigterm, self.step_progress,
                self.step_players, self.step_small_display)

    def run(self):
        try:
            for step in self.steps():
                step()
        except Abort as stop:
            if not stop.counted:
                self.check("the run goes on", False, str(stop))
        finally:
            self.cleanup()
        print(f"{self.passed} passed, {self.failed} failed")
        return 1 if self.failed else 0


def wait_until(seconds, predicate):
    """Polls `predicate` until it holds; false when time runs out."""
    deadline = time.monotonic() + seconds
    while not predicate():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.1)
    return True


def rest_seconds(program):
    """The game's rest after a change of screen, as the build's boralmi_rest_ms prints it."""
    return int(subprocess.run([program], capture_output=True, text=True, check=True).stdout) / 1000


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("binary", help="the built boralmi, with assets/ beside it")
    parser.add_argument("--screenshots", metavar="DIR", help="write the README screenshots here")
    parser.add_argument("--rest-ms-from", metavar="PROGRAM", required=True,
                        help="the build's boralmi_rest_ms, which prints the game's rest after a change of screen")
    args = parser.parse_args()
    binary = os.path.realpath(args.binary)
    if not os.access(binary, os.X_OK) or not os.path.isdir(os.path.join(os.path.dirname(binary), "assets")):
        parser.error(f"{binary} is not an executable with assets/ beside it")
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            parser.error(f"missing tool: {tool}")
    if args.screenshots:
        os.makedirs(args.screenshots, exist_ok=True)

    def out_of_time(*_):
        raise Abort(f"the run took longer than {RUN_LIMIT_SECONDS} s")
    signal.signal(signal.SIGALRM, out_of_time)
    signal.alarm(RUN_LIMIT_SECONDS)
    return Harness(binary, args.screenshots, rest_seconds(args.rest_ms_from)).run()


if __name__ == "__main__":
    sys.exit(main())
