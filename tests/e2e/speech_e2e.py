#!/usr/bin/env python3
"""End-to-end runs of reading aloud on the desktop: the built game, with 읽어 주기
switched on, speaks its first question through a real Speech Dispatcher; and
when that daemon stops answering, the game still plays a level and logs it.

The daemon runs privately (its own configuration, socket and folders in a
temporary folder) with no sound device: its output module is the generic one,
whose command writes each text it is given to a file and has espeak-ng render
it, in Korean, to a WAV file instead of a loudspeaker. The check is that the
daemon received the question's options ("첫 번째, ..."), that espeak-ng made sound
of them, and that H has the question read again. Then the daemon is stopped
(SIGSTOP, as a daemon whose sound output hangs stops answering) once the menu
shows the switch on: the first question's reading never gets an answer, yet
the game answers keys through the whole level, and both logs get their rows.
Runs as root or not, with no audio device and no desktop session (a private Xvfb).

Usage: speech_e2e.py <built boralmi, with assets/ beside it> --rest-ms-from <boralmi_rest_ms>
Needs speech-dispatcher, its espeak-ng module, espeak-ng, Xvfb and xdotool
(scripts/install-deps test); a missing one fails the run.
"""
import argparse
import array
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_e2e  # noqa: E402  (the window's harness: pixels, keys, logs)
import xvfb  # noqa: E402  (scripts/lib, on the path desktop_e2e sets)

WAIT = 30  # seconds for each step on a loaded machine
# The switch of reading aloud (x, y, width, height) beside 다른 사람, at 1440 x 900.
READING_SWITCH = (734, 649, 306, 100)


def wait_for(what, check, seconds=WAIT):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        result = check()
        if result:
            return result
        time.sleep(0.2)
    raise SystemExit(f"speech_e2e: FAIL: {what} within {seconds} s")


def private_daemon(root):
    """Starts speech-dispatcher with a configuration of its own under `root`."""
    conf = os.path.join(root, "conf")
    os.makedirs(os.path.join(conf, "modules"))
    socket_path = os.path.join(root, "speechd.sock")
    spoken = os.path.join(root, "spoken.txt")
    sound = os.path.join(root, "spoken.wav")
    with open(os.path.join(conf, "speechd.conf"), "w", encoding="utf-8") as f:
        f.write(f'CommunicationMethod "unix_socket"\nSocketPath "{socket_path}"\n'
                f'LogLevel 3\nLogDir "{root}/log"\n'
                # ALSA's "null" device: the daemon opens a sound output that goes nowhere.
                'AudioOutputMethod "alsa"\nAudioALSADevice "null"\n'
                'AddModule "render" "sd_generic" "render.conf"\nDefaultModule render\nDefaultLanguage "ko"\n')
    with open(os.path.join(conf, "modules", "render.conf"), "w", encoding="utf-8") as f:
        f.write("GenericExecuteSynth \"printf '%s\\\\n' \\'$DATA\\' >> " + spoken +
                "; printf %s \\'$DATA\\' | espeak-ng -v ko --stdin -w " + sound + "\"\n"
                'GenericLanguage "ko" "ko" "utf-8"\nAddVoice "ko" "FEMALE1" "ko"\n')
    env = dict(os.environ, HOME=os.path.join(root, "home"), XDG_RUNTIME_DIR=os.path.join(root, "run"),
               XDG_CACHE_HOME=os.path.join(root, "cache"))
    for d in (env["HOME"], env["XDG_RUNTIME_DIR"]):
        os.makedirs(d, mode=0o700)
    daemon = subprocess.Popen(["speech-dispatcher", "-s", "-C", conf, "-S", socket_path, "-t", "0",
                               "-L", os.path.join(root, "log")],
                              env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    wait_for("the private speech-dispatcher opens its socket", lambda: os.path.exists(socket_path) or
             daemon.poll() is not None)
    if daemon.poll() is not None:
        raise SystemExit(f"speech_e2e: FAIL: speech-dispatcher ended at start (logs in {root}/log)")
    return daemon, socket_path, spoken, sound


def loudest_sample(path):
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2:
            raise SystemExit(f"speech_e2e: FAIL: {path} is not 16-bit sound")
        samples = array.array("h", w.readframes(w.getnframes()))
    return max((abs(s) for s in samples), default=0)


def lines(path):
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        return [line.rstrip("\n") for line in f]


def hung_daemon_plays_on(built, rest):
    """Reading on, the daemon stops answering once the menu shows the switch: the
    game plays level 1 by keys and logs its five answers. True when all held."""
    h = desktop_e2e.Harness(built, None, rest)  # its folder holds the game's settings (XDG_DATA_HOME)
    root = tempfile.mkdtemp(prefix="boralmi-speech-hung-")
    daemon = None
    try:
        daemon, socket_path, _, _ = private_daemon(root)
        settings = os.path.join(h.tmp, "data", "boralmi", "boralmi")
        os.makedirs(settings)
        with open(os.path.join(settings, "settings.txt"), "w", encoding="utf-8") as f:
            f.write("reading=on\n")
        h.start_xvfb()
        folder = os.path.join(h.tmp, "hung")
        os.makedirs(folder)
        shutil.copy2(built, os.path.join(folder, "boralmi"))
        shutil.copytree(os.path.join(os.path.dirname(built), "assets"), os.path.join(folder, "assets"))
        h.run_program("./boralmi", folder, os.path.join(folder, "session_logs"),
                      {"SPEECHD_ADDRESS": f"unix_socket:{socket_path}", "SDL_AUDIODRIVER": "dummy",
                       "HOME": os.path.join(root, "home")})
        x, y, w, height = READING_SWITCH
        h.require("the menu shows 읽어 주기 switched on (its green border)",
                  h.wait_for(WAIT, lambda s: s.pixel(x + 2, y + height // 2) == desktop_e2e.SUCCESS))
        os.kill(daemon.pid, signal.SIGSTOP)
        h.settle()
        h.require("Space shows the first question, whose reading the daemon never takes",
                  h.press_until(lambda: h.key("space"), h.board_shown))
        for _ in range(5):
            h.go_on(h.answer(lambda: h.key("Return")))
        h.require("after the fifth answer the level result shows",
                  h.wait_for(desktop_e2e.FEEDBACK_WAIT, h.overlaid))
        h.settle()
        h.key("Escape")  # asks whether to stop, over the result
        time.sleep(1)
        h.settle()
        h.key("Right")
        h.key("Return")
        h.require("그만하기 returns to the menu", h.wait_for(WAIT, h.in_menu))
        h.check("the menu offers no switch any more: its place has no border",
                h.take().pixel(x + 2, y + height // 2) == desktop_e2e.BACKGROUND)
        h.check_log("stopped", 5, h.correct_seen)
        with open(os.path.join(folder, "session_logs", desktop_e2e.ANSWERS_NAME), "rb") as f:
            rows = f.read().decode("utf-8").split("\r\n")
        h.check("the answers log holds its header and the five answers",
                rows[0] == desktop_e2e.ANSWERS_HEADER and len(rows) == 7 and rows[-1] == "", f"{len(rows)} pieces")
    except desktop_e2e.Abort as stop:
        if not stop.counted:
            h.check("the run goes on", False, str(stop))
    finally:
        if daemon is not None and daemon.poll() is None:
            os.kill(daemon.pid, signal.SIGCONT)
            os.killpg(daemon.pid, signal.SIGTERM)
            daemon.wait(timeout=10)
        h.cleanup()
        shutil.rmtree(root, ignore_errors=True)
    print(f"speech_e2e: hung daemon: {h.passed} passed, {h.failed} failed")
    return h.failed == 0


def speaks_through_the_daemon(built):
    """The daemon gets the first question and its options, espeak-ng makes sound
    of them, and H has them read again. 0 when all held."""
    for tool in ("speech-dispatcher", "espeak-ng", "Xvfb", "xdotool"):
        if shutil.which(tool) is None:
            raise SystemExit(f"speech_e2e: FAIL: {tool} is not installed (scripts/install-deps test)")
    root = tempfile.mkdtemp(prefix="boralmi-speech-")
    processes = []
    try:
        daemon, socket_path, spoken, sound = private_daemon(root)
        processes.append(daemon)

        # A fresh copy of the game, its logs beside it, with reading switched on in its settings.
        game_dir = os.path.join(root, "game")
        os.makedirs(game_dir)
        shutil.copy2(built, game_dir)
        shutil.copytree(os.path.join(os.path.dirname(built), "assets"), os.path.join(game_dir, "assets"))
        data_home = os.path.join(root, "data")
        settings = os.path.join(data_home, "boralmi", "boralmi")
        os.makedirs(settings)
        with open(os.path.join(settings, "settings.txt"), "w", encoding="utf-8") as f:
            f.write("reading=on\n")

        try:
            server, display = xvfb.start()
        except RuntimeError as error:
            raise SystemExit(f"speech_e2e: FAIL: {error}")
        processes.append(server)

        env = dict(os.environ, DISPLAY=f":{display}", XDG_DATA_HOME=data_home, SDL_AUDIODRIVER="dummy",
                   SPEECHD_ADDRESS=f"unix_socket:{socket_path}", HOME=os.path.join(root, "home"))
        game = subprocess.Popen([os.path.join(game_dir, os.path.basename(built))], cwd=game_dir, env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, start_new_session=True)
        processes.append(game)
        # SDL may replace the first window it maps: the last one the game shows is its own.
        window = wait_for("the game's window", lambda: game.poll() is not None or subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--pid", str(game.pid)], env=env, capture_output=True,
            text=True).stdout.split())
        if game.poll() is not None:
            raise SystemExit(f"speech_e2e: FAIL: the game ended ({game.returncode}): "
                             f"{game.stderr.read().decode(errors='replace')}")
        window = window[-1]
        time.sleep(3)  # the game connects to the daemon while its menu shows
        subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, timeout=10)

        def key(name):
            if game.poll() is not None:
                raise SystemExit(f"speech_e2e: FAIL: the game ended: {game.stderr.read().decode(errors='replace')}")
            subprocess.run(["xdotool", "key", "--clearmodifiers", name], env=env, check=True, timeout=10)

        key("space")
        heard = lambda: " ".join(lines(spoken))
        said = wait_for("the daemon receives the question and its options",
                        lambda: "네 번째, " in heard() and heard())
        if not said.find("첫 번째, ") > 0:
            raise SystemExit(f"speech_e2e: FAIL: the options were read without their question: {said}")
        if any(c.isdigit() for c in said):
            raise SystemExit(f"speech_e2e: FAIL: digits given to the voice: {said}")
        wait_for("espeak-ng's rendering", lambda: os.path.exists(sound) and os.path.getsize(sound) > 44)
        loudest = wait_for("sound in espeak-ng's rendering", lambda: loudest_sample(sound) > 1000 and
                           loudest_sample(sound))
        print(f"speech_e2e: the daemon got {said!r}; loudest sample {loudest}")

        time.sleep(1)  # the rest after the question appeared
        key("h")
        question = said[:said.find("첫 번째, ")].strip()
        wait_for("H reads the question again", lambda: heard().count("네 번째, ") >= 2 and heard().count(question) >= 2)
        print("speech_e2e: PASS")
        return 0
    finally:
        for p in reversed(processes):
            if p.poll() is None:
                os.killpg(p.pid, signal.SIGTERM)
                try:
                    p.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    os.killpg(p.pid, signal.SIGKILL)
        shutil.rmtree(root, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("binary", help="the built boralmi, with assets/ beside it")
    parser.add_argument("--rest-ms-from", metavar="PROGRAM", required=True,
                        help="the build's boralmi_rest_ms, which prints the game's rest after a change of screen")
    args = parser.parse_args()
    built = os.path.abspath(args.binary)
    if speaks_through_the_daemon(built) != 0:
        return 1
    return 0 if hung_daemon_plays_on(built, desktop_e2e.rest_seconds(args.rest_ms_from)) else 1


if __name__ == "__main__":
    sys.exit(main())
