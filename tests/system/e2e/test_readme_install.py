"""The README's way to install, followed word for word from a fresh build folder: the configure and
build commands of scripts/start.sh, then the commands of the README's "Installing" section. The
programs it installs, into the prefix and in the package, then start on a private X desktop, stay
up and end cleanly when their window is closed.

Only places change: the build folder and the prefix are this test's own, and the package is
unpacked into a folder rather than installed into the system (the package test does that).

Usage: test_readme_install.py WORK_DIR
"""

import os
import pathlib
import re
import shutil
import subprocess
import sys
import time
import unittest

from desktop import Desktop
from windows import CLIENT_TITLE, SERVER_TITLE

SOURCE = pathlib.Path(__file__).resolve().parents[3]
WORK = None
# Building both programs from nothing on a loaded machine with two cores.
BUILD_TIMEOUT = 3000
# How long each program must stay up once its window shows, in seconds.
STAYS_UP = 1.0
PROGRAMS = (("server", SERVER_TITLE), ("client", CLIENT_TITLE))


def start_script_commands():
    """scripts/start.sh's commands that configure and build (it also installs what is missing and
    starts both programs: neither is part of installing)."""
    lines = (SOURCE / "scripts" / "start.sh").read_text().splitlines()
    commands = [line for line in lines if line.startswith("cmake ")]
    if len(commands) < 2:
        raise AssertionError(f"scripts/start.sh no longer configures and builds with cmake: {commands}")
    return commands


def readme_install_commands():
    """The command lines of the README's "Installing" section: its indented code, in order."""
    readme = (SOURCE / "README.md").read_text()
    section = re.search(r"^### Installing\n(.*?)^#", readme, re.M | re.S)
    if section is None:
        raise AssertionError('the README has no "Installing" section')
    commands = [line.strip() for line in section.group(1).splitlines() if line.startswith("    ")]
    for needed in ("cmake --install", "cpack"):
        if not any(command.startswith(needed) for command in commands):
            raise AssertionError(f'the README\'s "Installing" section gives no "{needed}": {commands}')
    return commands


def as_followed_here(command):
    """The command with this test's places: its own build folder and prefix, and the package
    unpacked rather than installed by apt."""
    command = command.replace("build/release", str(WORK / "build" / "release"))
    command = command.replace("~/.local", str(WORK / "prefix"))
    if found := re.fullmatch(r"sudo apt install (\S+\.deb)", command):
        command = f"dpkg-deb -x {found.group(1)} {WORK / 'package'}"
    return command


def follow(commands):
    env = dict(os.environ)
    if shutil.which("ccache"):  # the compiler's results from earlier runs, as the README's reader has
        env["CMAKE_CXX_COMPILER_LAUNCHER"] = "ccache"
    script = "\n".join(["set -euxo pipefail", *map(as_followed_here, commands)])
    result = subprocess.run(["bash", "-c", script], cwd=SOURCE, env=env, capture_output=True, text=True,
                            timeout=BUILD_TIMEOUT)
    if result.returncode != 0:
        raise AssertionError(f"the README's install path failed:\n{result.stderr[-6000:]}\n{result.stdout[-3000:]}")


class ReadmeInstallTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(WORK, ignore_errors=True)
        WORK.mkdir(parents=True)
        follow(start_script_commands() + readme_install_commands())

    def assert_programs_start_and_close(self, bin_dir):
        with Desktop(bin_dir) as desktop:
            for name, title in PROGRAMS:
                with self.subTest(program=name):
                    program, window = desktop.run(name, title)
                    time.sleep(STAYS_UP)
                    self.assertTrue(program.running(), f"{name} ended by itself:\n{program.log()}")
                    window.close_control()
                    self.assertEqual(program.wait_exit(), 0, program.log())

    def test_installed_programs_start_and_close(self):
        self.assert_programs_start_and_close(WORK / "prefix" / "bin")

    def test_packaged_programs_start_and_close(self):
        self.assert_programs_start_and_close(WORK / "package" / "usr" / "bin")


if __name__ == "__main__":
    WORK = pathlib.Path(sys.argv.pop(1)).resolve()
    unittest.main(verbosity=2)
