#!/usr/bin/env python3
"""A private X server (Xvfb) on a free display, for the scripts and tests that
run the desktop game in a real X window.

From Python: `process, display = xvfb.start()` (display is the number, "3").
From a shell: `scripts/lib/xvfb.py [--size WxH] [--log FILE]` in the background
starts one, prints its display (":3") and stays until SIGTERM, SIGINT or SIGHUP,
which end the server with it; so the server stays the shell's grandchild, and
ending the helper by its pid ($!) ends both.
"""
import argparse
import os
import signal
import subprocess
import sys
import time

TRIES = 10
SETTLE_SECONDS = 0.5  # a server that reported a display another one holds ends within this


def start(size="1920x1080", log=None):
    """Starts Xvfb with one screen of `size` (24-bit), no TCP, in a session of its own,
    its errors to the file `log` (or nowhere); returns (the Popen, the display number as
    a string) once it accepts connections. Raises RuntimeError when no server stays up."""
    for _ in range(TRIES):
        read_end, write_end = os.pipe()
        errors = open(log, "ab") if log else subprocess.DEVNULL
        try:
            # -displayfd: the server picks a free display and writes its number once it listens.
            process = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{size}x24", "-nolisten", "tcp"],
                pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=errors,
                start_new_session=True)
        finally:
            os.close(write_end)
            if log:
                errors.close()
        with os.fdopen(read_end) as pipe:
            display = pipe.readline().strip()
        # A display held by another server without its lock file makes the new one end at once.
        time.sleep(SETTLE_SECONDS)
        if display.isdigit() and process.poll() is None:
            return process, display
        if process.poll() is None:
            process.kill()
        process.wait()
    raise RuntimeError(f"Xvfb did not start in {TRIES} tries" + (f" (its log: {log})" if log else ""))


def main():
    parser = argparse.ArgumentParser(description="Starts a private Xvfb, prints its display, and ends it when ended.")
    parser.add_argument("--size", default="1920x1080", help="the screen, WIDTHxHEIGHT (default 1920x1080)")
    parser.add_argument("--log", help="append the server's messages to this file")
    args = parser.parse_args()

    def stop(*_):
        raise SystemExit(0)

    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, stop)
    try:
        process, display = start(args.size, args.log)
    except RuntimeError as error:
        print(f"xvfb: {error}", file=sys.stderr)
        return 1
    try:
        print(f":{display}", flush=True)
        return process.wait()  # the server ended by itself
    finally:
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


if __name__ == "__main__":
    sys.exit(main())
