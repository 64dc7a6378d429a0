#!/usr/bin/env python3
"""The installed game: staged install, menu entry metadata, a run, and the .deb.

Installs the build into a temporary DESTDIR and checks the files it lays down,
validates the desktop entry and the AppStream metadata, runs the staged program
under its own Xvfb (its menu must match the build-folder program's pixel for
pixel, so the shipped face was found under share/boralmi, and its session row
must land in a temporary XDG_DATA_HOME without a word on standard error), then
builds the Debian package with CPack and compares its contents.

Usage: install_e2e.py <build folder>
Needs Xvfb, xdotool, desktop-file-validate, appstreamcli, dpkg-deb and cpack.
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_e2e as e2e  # noqa: E402

APP_ID = "kr.boralmi.boralmi"
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256, 512)
# Every file an installation holds, relative to its prefix.
INSTALLED_FILES = sorted([
    "bin/boralmi",
    f"share/applications/{APP_ID}.desktop",
    "share/boralmi/RESEARCH_BASIS.md",
    "share/boralmi/assets/fonts/NanumGothic-LICENSE.txt",
    "share/boralmi/assets/fonts/malgun.ttf",
    f"share/icons/hicolor/scalable/apps/{APP_ID}.svg",
    f"share/metainfo/{APP_ID}.metainfo.xml",
] + [f"share/icons/hicolor/{size}x{size}/apps/{APP_ID}.png" for size in ICON_SIZES])
PREFIX = "usr/local"  # the staged install's prefix
PACKAGE_PREFIX = "usr"  # the package's
RUN_LIMIT_SECONDS = 240


def files_under(root):
    """Every file and symbolic link under root, as sorted paths relative to it."""
    found = []
    for folder, _dirs, names in os.walk(root):
        found += [os.path.relpath(os.path.join(folder, name), root) for name in names]
    return sorted(found)


def differences(got, want):
    extra, missing = sorted(set(got) - set(want)), sorted(set(want) - set(got))
    return f"extra {extra}, missing {missing}"


class InstallHarness(e2e.Harness):
    def __init__(self, build_dir):
        super().__init__(os.path.join(build_dir, "boralmi"), None)
        self.build_dir = build_dir
        self.stage = os.path.join(self.tmp, "stage")
        self.prefix = os.path.join(self.stage, PREFIX)

    def tool(self, what, *args, env_changes=None):
        """Runs a command line and gives its output; a non-zero exit ends the test."""
        env = dict(os.environ, **(env_changes or {}))
        result = subprocess.run(args, capture_output=True, text=True, env=env, timeout=180)
        self.require(what, result.returncode == 0, (result.stdout + result.stderr).strip()[-2000:])
        return result.stdout + result.stderr

    def stage_difference(self):
        """What the stage holds beyond or short of the installed files; empty when nothing."""
        got, want = files_under(self.stage), [os.path.join(PREFIX, f) for f in INSTALLED_FILES]
        return "" if got == want else differences(got, want)

    def step_staged_install(self):
        self.step("staged install")
        self.tool("cmake --install into a DESTDIR succeeds",
                  "cmake", "--install", self.build_dir, "--prefix", "/" + PREFIX,
                  env_changes={"DESTDIR": self.stage})
        difference = self.stage_difference()
        self.require("the staged install holds exactly the expected files", not difference, difference)

    def step_metadata(self):
        self.step("desktop entry and AppStream metadata")
        report = self.tool("desktop-file-validate passes", "desktop-file-validate",
                           os.path.join(self.prefix, "share/applications", f"{APP_ID}.desktop"))
        self.check("desktop-file-validate reports no error or warning",
                   "error:" not in report and "warning:" not in report, report)
        self.tool("appstreamcli validate --no-net passes", "appstreamcli", "validate", "--no-net",
                  os.path.join(self.prefix, "share/metainfo", f"{APP_ID}.metainfo.xml"))

    def step_installed_run(self):
        self.step("the installed program under Xvfb")
        self.start_xvfb()
        self.launch("reference")
        reference = self.shot
        self.x.close_window(self.window)
        self.require("the build-folder program closes", self.wait_exit() == 0)

        folder, data = os.path.join(self.tmp, "installed-run"), os.path.join(self.tmp, "xdg-data")
        os.makedirs(os.path.join(folder, "home"))
        self.run_program(os.path.join(self.prefix, "bin", "boralmi"), folder,
                         os.path.join(data, "boralmi", "boralmi"),
                         {"HOME": os.path.join(folder, "home"), "XDG_DATA_HOME": data})
        self.has_text("the installed menu shows its title", e2e.MENU_TITLE_AREA)
        self.check("the installed menu is drawn as in the build folder, with the shipped face",
                   self.shot == reference)
        self.key("space")
        self.require("Space starts a game", self.wait_for(e2e.SCREEN_CHANGE_WAIT, self.board_shown))
        self.answer(lambda: self.key("Return"))
        self.x.close_window(self.window)
        self.check("closing the window ends the game with status 0", self.wait_exit() == 0)
        with open(os.path.join(folder, "stderr.txt"), "rb") as err:
            errors = err.read().decode("utf-8", "replace")
        self.check("the installed program prints no error", errors == "", repr(errors))
        self.check_log("stopped", 1, self.correct_seen)
        difference = self.stage_difference()
        self.check("the installed folders stay as installed (no log beside the program)", not difference,
                   difference)

    def step_package(self):
        self.step("the Debian package")
        out = os.path.join(self.tmp, "package")
        self.tool("cpack builds the package", "cpack", "-G", "DEB", "--config",
                  os.path.join(self.build_dir, "CPackConfig.cmake"), "-B", out)
        debs = [name for name in os.listdir(out) if name.endswith(".deb")]
        self.require("cpack makes one .deb", len(debs) == 1, debs)
        deb = os.path.join(out, debs[0])
        listing = self.tool("dpkg-deb --contents reads the package", "dpkg-deb", "--contents", deb)
        # "-rw-r--r-- root/root 1234 2026-01-01 00:00 ./usr/bin/boralmi"; folders start with d.
        packed = sorted(os.path.relpath(line.split()[5], "./" + PACKAGE_PREFIX)
                        for line in listing.splitlines() if line and not line.startswith("d"))
        self.check("the package holds the same files under /usr", packed == INSTALLED_FILES,
                   differences(packed, INSTALLED_FILES))
        depends = self.tool("dpkg-deb reads Depends", "dpkg-deb", "--field", deb, "Depends")
        self.check("dpkg-shlibdeps named the libraries, and no font package is needed",
                   "libsdl2-2.0-0" in depends and "libcairo2" in depends and "fonts-" not in depends,
                   depends.strip())

    def steps(self):
        return (self.step_staged_install, self.step_metadata, self.step_installed_run, self.step_package)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir", help="the build folder, with boralmi and CPackConfig.cmake")
    args = parser.parse_args()
    build_dir = os.path.realpath(args.build_dir)
    if not os.path.isfile(os.path.join(build_dir, "CPackConfig.cmake")):
        parser.error(f"{build_dir} is no configured build folder")
    for tool in ("Xvfb", "xdotool", "desktop-file-validate", "appstreamcli", "dpkg-deb", "cpack"):
        if not shutil.which(tool):
            parser.error(f"missing tool: {tool}")

    def out_of_time(*_):
        raise e2e.Abort(f"the run took longer than {RUN_LIMIT_SECONDS} s")
    signal.signal(signal.SIGALRM, out_of_time)
    signal.alarm(RUN_LIMIT_SECONDS)
    return InstallHarness(build_dir).run()


if __name__ == "__main__":
    sys.exit(main())
