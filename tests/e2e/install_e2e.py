#!/usr/bin/env python3
"""The installed game: staged install, menu entry metadata, a run, and the .deb.

Installs the build into a temporary DESTDIR and checks the files it lays down,
validates the desktop entry and the AppStream metadata, runs the staged program
under its own Xvfb (its menu must match the build-folder program's pixel for
pixel, so the shipped face was found under share/boralmi, and its session row
must land in a temporary XDG_DATA_HOME without a word on standard error), then
builds the Debian package as make package does (scripts/build-package, in
<build folder>/package-check), compares its contents, has lintian --pedantic
check it, and runs its program the same way, its face the system's.

Usage: install_e2e.py <build folder> [<cmake setting for the package build>...]
Needs Xvfb, xdotool, desktop-file-validate, appstreamcli, dpkg-deb, dpkg-buildflags and lintian.
"""
import argparse
import glob
import os
import re
import shutil
import signal
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_e2e as e2e  # noqa: E402

APP_ID = "kr.boralmi.boralmi"
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256, 512)
FACE = "share/boralmi/assets/fonts/NanumGothic.ttf"
FACE_LICENCE = "share/boralmi/assets/fonts/NanumGothic-LICENSE.txt"
# The files every installation holds, relative to its prefix, but the program and the face.
SHARED_FILES = [
    f"share/applications/{APP_ID}.desktop",
    "share/doc/boralmi/RESEARCH_BASIS.md",
    "share/doc/boralmi/changelog.gz",
    "share/doc/boralmi/copyright",
    "share/man/man6/boralmi.6.gz",
    f"share/icons/hicolor/scalable/apps/{APP_ID}.svg",
    f"share/metainfo/{APP_ID}.metainfo.xml",
] + [f"share/icons/hicolor/{size}x{size}/apps/{APP_ID}.png" for size in ICON_SIZES]
# cmake --install: the program in bin/, the face with its licence.
INSTALLED_FILES = sorted(SHARED_FILES + ["bin/boralmi", FACE, FACE_LICENCE])
# The .deb: the program in games/ (Debian's policy for games), the face a link to fonts-nanum's.
PACKAGE_FILES = sorted(SHARED_FILES + ["games/boralmi", FACE])
SYSTEM_FACE = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf"
PREFIX = "usr/local"  # the staged install's prefix
PACKAGE_PREFIX = "usr"  # the package's
# lintian's tags the package may carry, as "severity tag": the maintainer's contact,
# while the build names none (it says so in the Maintainer field and the changelog's trailer).
CONTACT_TAGS = {"E malformed-contact", "E bogus-mail-host-in-debian-changelog"}
RUN_LIMIT_SECONDS = 240
PACKAGE_BUILD_SECONDS = 1500  # the package's own build of the program, from scratch on a busy machine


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
    def __init__(self, build_dir, package_settings):
        super().__init__(os.path.join(build_dir, "boralmi"), None,
                         e2e.rest_seconds(os.path.join(build_dir, "boralmi_rest_ms")))
        self.build_dir, self.package_settings = build_dir, package_settings
        self.stage = os.path.join(self.tmp, "stage")
        self.prefix = os.path.join(self.stage, PREFIX)
        self.reference = None  # the build-folder program's menu

    def tool(self, what, *args, env_changes=None, timeout=180):
        """Runs a command line and gives its output; a non-zero exit ends the test."""
        env = dict(os.environ, **(env_changes or {}))
        result = subprocess.run(args, capture_output=True, text=True, env=env, timeout=timeout)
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
        self.reference = self.shot
        self.x.close_window(self.window)
        self.require("the build-folder program closes", self.wait_exit() == 0)
        self.play_installed("installed-run", os.path.join(self.prefix, "bin", "boralmi"))
        difference = self.stage_difference()
        self.check("the installed folders stay as installed (no log beside the program)", not difference,
                   difference)

    def play_installed(self, name, program):
        """Runs an installed program: its menu as the build folder's, a game, no error, its log."""
        folder, data = os.path.join(self.tmp, name), os.path.join(self.tmp, name + "-data")
        os.makedirs(os.path.join(folder, "home"))
        self.answers = self.correct_seen = 0
        self.run_program(program, folder, os.path.join(data, "boralmi", "boralmi"),
                         {"HOME": os.path.join(folder, "home"), "XDG_DATA_HOME": data})
        self.has_text("the installed menu shows its title", e2e.MENU_TITLE_AREA)
        self.check("the installed menu is drawn as in the build folder, with the shipped face",
                   self.shot == self.reference)
        self.key("space")
        self.require("Space starts a game", self.wait_for(e2e.SCREEN_CHANGE_WAIT, self.board_shown))
        self.answer(lambda: self.key("Return"))
        self.x.close_window(self.window)
        self.check("closing the window ends the game with status 0", self.wait_exit() == 0)
        with open(os.path.join(folder, "stderr.txt"), "rb") as err:
            errors = err.read().decode("utf-8", "replace")
        self.check("the installed program prints no error", errors == "", repr(errors))
        self.check_log("stopped", 1, self.correct_seen)

    def step_package(self):
        self.step("the Debian package: its build")
        out = os.path.join(self.build_dir, "package-check")  # kept: the next build is incremental
        for old in glob.glob(os.path.join(out, "*.deb")):
            os.remove(old)
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "build-package")
        self.tool("scripts/build-package builds the package", script, out, *self.package_settings,
                  timeout=PACKAGE_BUILD_SECONDS)
        debs = glob.glob(os.path.join(out, "*.deb"))
        self.require("it makes one .deb", len(debs) == 1, debs)
        deb = debs[0]

        self.step("the Debian package: its contents")
        listing = self.tool("dpkg-deb --contents reads the package", "dpkg-deb", "--contents", deb)
        # "-rw-r--r-- root/root 1234 2026-01-01 00:00 ./usr/games/boralmi", links with " -> target";
        # folders start with d.
        packed, links = [], {}
        for line in listing.splitlines():
            if not line or line.startswith("d"):
                continue
            fields = line.split()
            path = os.path.relpath(fields[5], "./" + PACKAGE_PREFIX)
            packed.append(path)
            if line.startswith("l"):
                links[path] = fields[7]
        self.check("the package holds the expected files under /usr", sorted(packed) == PACKAGE_FILES,
                   differences(packed, PACKAGE_FILES))
        target = links.get(FACE, "")
        self.check("its face is a relative link to fonts-nanum's",
                   not target.startswith("/") and os.path.normpath(
                       os.path.join("/", PACKAGE_PREFIX, os.path.dirname(FACE), target)) == SYSTEM_FACE,
                   f"{FACE} -> {target!r}")
        depends = self.tool("dpkg-deb reads Depends", "dpkg-deb", "--field", deb, "Depends")
        self.check("it depends on fonts-nanum and on the libraries dpkg-shlibdeps named",
                   all(name in depends for name in ("fonts-nanum", "libsdl2-2.0-0", "libcairo2")), depends.strip())

        self.step("the Debian package: lintian --pedantic")
        maintainer = self.tool("dpkg-deb reads Maintainer", "dpkg-deb", "--field", deb, "Maintainer").strip()
        named = re.search(r"<[^<>@\s]+@[^<>@\s]+>$", maintainer) is not None
        result = subprocess.run(["lintian", "--pedantic", "--display-info", "--display-experimental",
                                 "--tag-display-limit", "0", deb],
                                capture_output=True, text=True, timeout=300)
        tags = [line for line in result.stdout.splitlines() if re.match(r"^[A-Z]: ", line)]
        self.check("lintian runs", not result.stderr.strip() or "root privileges" in result.stderr,
                   result.stderr.strip()[-2000:])
        unexpected = [line for line in tags
                      if named or f"{line[0]} {line.split()[2]}" not in CONTACT_TAGS]
        self.check("lintian reports nothing but the maintainer's missing contact", not unexpected,
                   "\n".join(unexpected))

        self.step("the Debian package: its program under Xvfb, its face the system's")
        root = os.path.join(self.tmp, "package-root")
        self.tool("dpkg-deb --extract unpacks the package", "dpkg-deb", "--extract", deb, root)
        # fonts-nanum, which the package depends on, as installed on this machine
        fonts = os.path.join(root, os.path.dirname(SYSTEM_FACE).lstrip("/"))
        os.makedirs(os.path.dirname(fonts))
        os.symlink(os.path.dirname(SYSTEM_FACE), fonts)
        self.play_installed("package-run", os.path.join(root, PACKAGE_PREFIX, "games", "boralmi"))

    def steps(self):
        return (self.step_staged_install, self.step_metadata, self.step_installed_run, self.step_package)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir", help="the build folder, with boralmi and cmake_install.cmake")
    parser.add_argument("package_settings", nargs=argparse.REMAINDER, help="cmake settings for the package's build")
    args = parser.parse_args()
    build_dir = os.path.realpath(args.build_dir)
    if not os.path.isfile(os.path.join(build_dir, "cmake_install.cmake")):
        parser.error(f"{build_dir} is no configured build folder")
    for tool in ("Xvfb", "xdotool", "desktop-file-validate", "appstreamcli", "dpkg-deb", "dpkg-buildflags",
                 "lintian"):
        if not shutil.which(tool):
            parser.error(f"missing tool: {tool}")

    def out_of_time(*_):
        raise e2e.Abort(f"the run took longer than {RUN_LIMIT_SECONDS + PACKAGE_BUILD_SECONDS} s")
    signal.signal(signal.SIGALRM, out_of_time)
    signal.alarm(RUN_LIMIT_SECONDS + PACKAGE_BUILD_SECONDS)
    return InstallHarness(build_dir, args.package_settings).run()


if __name__ == "__main__":
    sys.exit(main())
