#!/usr/bin/env python3
"""End-to-end run of reading aloud on the desktop: the built game, with 읽어 주기
switched on, speaks its first question through a real Speech Dispatcher.

The daemon runs privately (its own configuration, socket and folders in a
temporary folder) with no sound device: its output module is the generic one,
whose command writes each text it is given to a file and has espeak-ng render
it, in Korean, to a WAV file instead of a loudspeaker. The check is that the
daemon received the question's options ("첫째, ..."), that espeak-ng made sound
of them, and that H has the question read again. Runs as root or not, with no
audio device and no desktop session (a private Xvfb).

Usage: speech_e2e.py <built boralmi, with assets/ beside it>
Needs speech-dispatcher, its espeak-ng module, espeak-ng, Xvfb and xdotool
(scripts/install-deps test); a missing one fails the run.
"""
import array
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import wave

WAIT = 30  # seconds for each step on a loaded machine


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


def start_xvfb():
    """A private X server on a free display. A display another server holds
    without its lock file makes the new one end at once: the next is tried."""
    for _ in range(10):
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1920x1080x24", "-nolisten",
                                 "tcp"], pass_fds=(write_fd,), stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            display = pipe.readline().strip()
        time.sleep(0.5)
        if display.isdigit() and xvfb.poll() is None:
            return xvfb, ":" + display
        if xvfb.poll() is None:
            xvfb.kill()
        xvfb.wait()
    raise SystemExit("speech_e2e: FAIL: no Xvfb started")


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


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    built = os.path.abspath(sys.argv[1])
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

        xvfb, display = start_xvfb()
        processes.append(xvfb)

        env = dict(os.environ, DISPLAY=display, XDG_DATA_HOME=data_home, SDL_AUDIODRIVER="dummy",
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
                        lambda: "넷째, " in heard() and heard())
        if not said.find("첫째, ") > 0:
            raise SystemExit(f"speech_e2e: FAIL: the options were read without their question: {said}")
        if any(c.isdigit() for c in said):
            raise SystemExit(f"speech_e2e: FAIL: digits given to the voice: {said}")
        wait_for("espeak-ng's rendering", lambda: os.path.exists(sound) and os.path.getsize(sound) > 44)
        loudest = wait_for("sound in espeak-ng's rendering", lambda: loudest_sample(sound) > 1000 and
                           loudest_sample(sound))
        print(f"speech_e2e: the daemon got {said!r}; loudest sample {loudest}")

        time.sleep(1)  # the rest after the question appeared
        key("h")
        question = said[:said.find("첫째, ")].strip()
        wait_for("H reads the question again", lambda: heard().count("넷째, ") >= 2 and heard().count(question) >= 2)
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


if __name__ == "__main__":
    sys.exit(main())
