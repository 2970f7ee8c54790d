"""A private X desktop for driving the real programs as a person would.

Desktop starts its own X server (Xvfb, display number chosen by the server itself), a window manager
(openbox, which frames, stacks and focuses the windows), a session bus with the accessibility bus on
it, and the programs as separate processes. It works them only with the X input devices (xdotool)
and looks at them through the screen, the window geometry, the window manager's properties and the
accessibility tree a screen reader sees. Every process it starts dies with it, also when the test
fails or the driver itself is killed.
"""

import ctypes
import json
import os
import pathlib
import re
import shutil
import signal
import subprocess
import tempfile
import time

import windowmanager

HERE = pathlib.Path(__file__).resolve().parent
SCREEN_READER = HERE / "screenreader.py"
TASKBAR_CONFIG = HERE / "tint2rc"
SYSTEM_PYTHON = "/usr/bin/python3"  # the accessibility bindings are Debian's, not a virtualenv's
# The installed command of each program.
COMMANDS = {"server": "linechat-server", "client": "linechat-client"}

# Generous bounds: a loaded CI machine with two cores runs several suites at once.
START_TIMEOUT = 20.0
STEP_TIMEOUT = 10.0
POLL_INTERVAL = 0.1

_PR_SET_PDEATHSIG = 1


def _die_with_parent():
    """Runs in the child before exec: a SIGKILL of the driver must not leave programs behind."""
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(_PR_SET_PDEATHSIG, signal.SIGKILL)


class Timeout(AssertionError):
    pass


def wait_until(what, probe, timeout=STEP_TIMEOUT, seen=None):
    """Polls probe() until it returns a true value, at most timeout seconds; returns that value.

    seen(), when given, tells what was there instead for the failure message."""
    deadline = time.monotonic() + timeout
    while True:
        last = probe()
        if last:
            return last
        if time.monotonic() >= deadline:
            instead = seen() if seen else last
            raise Timeout(f"timed out after {timeout:.0f} s waiting for {what} (seen: {instead!r})")
        time.sleep(POLL_INTERVAL)


def _raise_on_sigterm(signum, frame):
    # ctest ends a test that runs too long with SIGTERM first; unwinding runs every cleanup.
    raise SystemExit(f"stopped by signal {signum}")


signal.signal(signal.SIGTERM, _raise_on_sigterm)


class Window:
    def __init__(self, desktop, wid, title):
        self.desktop = desktop
        self.id = wid
        self.title = title

    def geometry(self):
        """The client area's place on the screen and its size, inside the window manager's frame."""
        return windowmanager.client_geometry(self.desktop.display, self.id)

    def size(self):
        g = self.geometry()
        return g["WIDTH"], g["HEIGHT"]

    def move(self, x, y):
        """Moves the window's client area to a place on the screen (the programs ask for static
        gravity, so the frame goes around that place)."""
        self.desktop.xdotool("windowmove", "--sync", self.id, str(x), str(y))

    def focus(self):
        """Activates the window through the window manager, as a click on its caption would."""
        self.desktop.xdotool("windowactivate", "--sync", self.id)

    def properties(self):
        """What the window manager says of this window (see windowmanager.properties)."""
        return windowmanager.properties(self.desktop.display, self.id)

    def click(self, x, y, button=1):
        """Clicks at a point given relative to the window's top left corner."""
        self.desktop.xdotool("mousemove", "--window", self.id, str(x), str(y))
        self.desktop.xdotool("click", str(button))

    def key(self, *keys):
        self.focus()
        self.desktop.xdotool("key", "--clearmodifiers", "--delay", "60", *keys)

    def type(self, text):
        self.focus()
        self.desktop.xdotool("type", "--clearmodifiers", "--delay", "30", text)

    def close_control(self):
        """The close control: the window manager is asked to close the window, as its button does."""
        windowmanager.request_close(self.desktop.display, self.id)

    def is_visible(self):
        return self.id in self.desktop.visible_windows(self.title)

    def wait_hidden(self, timeout=STEP_TIMEOUT):
        wait_until(f'"{self.title}" to be hidden', lambda: not self.is_visible(), timeout)

    def screenshot(self, path, frame=False):
        """The window's pixels as they are on the screen: its client area, or with frame=True the
        whole window as the window manager frames it."""
        if frame:
            return windowmanager.frame_screenshot(self.desktop.display, self.id, path, STEP_TIMEOUT)
        g = self.geometry()
        crop = f"{g['WIDTH']}x{g['HEIGHT']}+{g['X']}+{g['Y']}"
        subprocess.run(
            ["import", "-display", self.desktop.display, "-window", "root", "-crop", crop, "+repage",
             str(path)],
            check=True, timeout=STEP_TIMEOUT,
        )
        return path


class Program:
    def __init__(self, desktop, name, process):
        self.desktop = desktop
        self.name = name
        self.process = process

    def wait_exit(self, timeout=STEP_TIMEOUT):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Timeout(f"{self.name} still running after {timeout:.0f} s") from None

    def running(self):
        return self.process.poll() is None

    def log(self):
        return self.desktop.log_of(self.name)


class Desktop:
    """One X server with its accessibility bus; start() and stop(), or use it as a context manager."""

    def __init__(self, bin_dir, locale="C.UTF-8", scale=None, size="1600x1000"):
        self.bin_dir = pathlib.Path(bin_dir)
        self.locale = locale
        self.scale = scale
        self.size = size
        self.display = None
        self.processes = []
        self.workdir = pathlib.Path(tempfile.mkdtemp(prefix="linechat-e2e-"))
        self.env = None  # for the programs: their locale and scale
        self.tool_env = None  # for the tools that drive and read them: UTF-8 like this driver
        self.window_manager = None  # its name, once it manages the screen

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()

    # --- processes ------------------------------------------------------------------------

    def _spawn(self, name, argv, env=None, **kwargs):
        out = open(self.workdir / f"{name}.log", "ab")
        process = subprocess.Popen(
            argv, env=env or self.env, stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
            preexec_fn=_die_with_parent, **kwargs,
        )
        out.close()
        self.processes.append(process)
        return process

    def log_of(self, name):
        path = self.workdir / f"{name}.log"
        return path.read_text(errors="replace") if path.exists() else ""

    def start(self):
        try:
            self._start_x()
            self._start_window_manager()
            self._start_buses()
        except BaseException:
            self.stop()
            raise

    def _start_x(self):
        read_end, write_end = os.pipe()
        self._spawn(
            "xvfb",
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{self.size}x24", "-nolisten", "tcp",
             "-noreset"],
            env=dict(os.environ), pass_fds=(write_end,),
        )
        os.close(write_end)
        with os.fdopen(read_end) as chosen:
            # The server writes its display number once it accepts connections; EOF means it died.
            number = chosen.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start:\n" + self.log_of("xvfb"))
        self.display = f":{number}"

    def _start_window_manager(self):
        manager = windowmanager.start(self._spawn, self.display, self.workdir)

        def managing():
            if manager.poll() is not None:
                raise RuntimeError("openbox did not start:\n" + self.log_of("openbox"))
            return windowmanager.name(self.display)

        self.window_manager = wait_until("the window manager", managing, START_TIMEOUT)

    def _start_buses(self):
        env = dict(os.environ)
        for var in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM",
                    "SESSION_MANAGER", "LANGUAGE"):
            env.pop(var, None)
        runtime = self.workdir / "runtime"
        runtime.mkdir(mode=0o700)
        env.update(DISPLAY=self.display, XDG_RUNTIME_DIR=str(runtime), NO_AT_BRIDGE="0")
        read_end, write_end = os.pipe()
        self._spawn("dbus", ["dbus-daemon", "--session", "--nofork", f"--print-address={write_end}"],
                    env=env, pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as printed:
            address = printed.readline().strip()
        if not address:
            raise RuntimeError("the session bus did not start:\n" + self.log_of("dbus"))
        env["DBUS_SESSION_BUS_ADDRESS"] = address
        self._spawn("atspi", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env=env)
        env.update(LANG="C.UTF-8", LC_ALL="C.UTF-8")
        self.tool_env = dict(env)
        env.update(LANG=self.locale, LC_ALL=self.locale, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        if self.scale:
            env["QT_SCALE_FACTOR"] = str(self.scale)
        self.env = env
        # The bus launcher is ready once the accessibility registry answers.
        wait_until("the accessibility bus", lambda: self._reader_ready(), START_TIMEOUT)

    def _reader_ready(self):
        try:
            self._read_tree(None)
            return True
        except (subprocess.CalledProcessError, subprocess.TimeoutExpired):
            return False

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
        deadline = time.monotonic() + 5
        for process in reversed(self.processes):
            try:
                process.wait(max(0.1, deadline - time.monotonic()))
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait(5)
        self.processes.clear()
        if os.environ.get("LINECHAT_E2E_KEEP"):
            print(f"kept {self.workdir}")
        else:
            shutil.rmtree(self.workdir, ignore_errors=True)

    def run(self, name, title, argv=None, extra_env=None):
        """Starts program `name` and waits for its main window with the given caption.

        argv: a command line that starts it instead of its installed command (a desktop entry's);
        extra_env: variables set for it beside the desktop's."""
        process = self.start_program(name, argv, extra_env)
        program = Program(self, name, process)
        window = self.wait_window(title, START_TIMEOUT, program)
        return program, window

    def start_program(self, name, argv=None, extra_env=None):
        """Starts program `name` without waiting for a window; returns its process."""
        env = dict(self.env, **(extra_env or {}))
        return self._spawn(name, argv or [str(self.bin_dir / COMMANDS[name])], env=env)

    def launch(self, name, argv):
        """Starts a command in the programs' environment; it ends with the desktop."""
        return self._spawn(name, argv)

    def helper(self, name, argv, stdin_bytes=None):
        """Starts a helper (such as the clipboard owner) that lives until the desktop stops."""
        with open(self.workdir / f"{name}.log", "ab") as err:
            process = subprocess.Popen(
                argv, env=self.tool_env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=err,
                preexec_fn=_die_with_parent,
            )
        self.processes.append(process)
        if stdin_bytes is not None:
            process.stdin.write(stdin_bytes)
        process.stdin.close()
        return process

    # --- X input and windows ----------------------------------------------------------------

    def xdotool(self, *args):
        result = subprocess.run(
            ["xdotool", *args], env=self.tool_env, capture_output=True, text=True, timeout=STEP_TIMEOUT,
        )
        if result.returncode != 0 and args[0] != "search":
            raise RuntimeError(f"xdotool {' '.join(args)} failed: {result.stderr.strip()}")
        return result.stdout

    def visible_windows(self, title):
        """Ids of the shown windows, among those the window manager manages, whose caption is title.

        Captions are read from _NET_WM_NAME, which is UTF-8 whatever the program's locale; the
        legacy WM_NAME of a program in a GB2312 locale is compound text that xdotool cannot match."""
        from Xlib import X, error  # Debian's python3-xlib

        with windowmanager.connection(self.display) as d:
            utf8 = d.intern_atom("UTF8_STRING")
            net_wm_name = d.intern_atom("_NET_WM_NAME")
            found = []
            for wid in windowmanager.client_list(self.display):
                window = d.create_resource_object("window", int(wid))
                try:
                    prop = window.get_full_property(net_wm_name, utf8)
                    viewable = window.get_attributes().map_state == X.IsViewable
                except error.BadWindow:  # closed since the list was read
                    continue
                if prop is not None and prop.value.decode("utf-8", "replace") == title and viewable:
                    found.append(wid)
            return found

    def wait_window(self, title, timeout=STEP_TIMEOUT, program=None):
        def probe():
            if program is not None and not program.running():
                raise AssertionError(f"{program.name} ended before showing \"{title}\":\n{program.log()}")
            found = self.visible_windows(title)
            return found[0] if found else None

        return Window(self, wait_until(f'window "{title}"', probe, timeout), title)

    def screenshot(self, path):
        subprocess.run(["import", "-display", self.display, "-window", "root", str(path)], check=True,
                       timeout=STEP_TIMEOUT)
        return path

    def paste_source(self, text):
        """Puts text on the clipboard, as a person copying it from another program would."""
        self.helper("clipboard", ["xclip", "-quiet", "-selection", "clipboard", "-target", "UTF8_STRING"],
                    text.encode("utf-8"))
        wait_until("the clipboard to hold the text", lambda: self.clipboard_text() == text)

    def clipboard_text(self):
        result = subprocess.run(["xclip", "-o", "-selection", "clipboard", "-target", "UTF8_STRING"],
                                env=self.tool_env, capture_output=True, timeout=STEP_TIMEOUT)
        return result.stdout.decode("utf-8", "replace") if result.returncode == 0 else None

    # --- the taskbar ------------------------------------------------------------------------

    def start_taskbar(self):
        """Starts a taskbar (tint2) along the bottom of the screen, as a desktop session has one."""
        # With DEBUG_GEOMETRY tint2 writes its layout, every task with its title and place, to its
        # output each time the layout changes: what it shows, in its own words.
        env = dict(self.tool_env, DEBUG_GEOMETRY="1")
        self._spawn("tint2", ["tint2", "-c", str(TASKBAR_CONFIG)], env=env)
        return wait_until("the taskbar", lambda: self._taskbar_window(), START_TIMEOUT)

    def _taskbar_window(self):
        from Xlib import error  # Debian's python3-xlib

        with windowmanager.connection(self.display) as d:
            for wid in windowmanager.client_list(self.display):
                try:
                    wm_class = d.create_resource_object("window", int(wid)).get_wm_class()
                except error.BadWindow:
                    continue
                if wm_class and wm_class[1] == "Tint2":
                    return wid
        return None

    def taskbar_entries(self):
        """The taskbar's entries from its latest layout: (title, x, y, width, height) each, with
        the place on the screen."""
        panel = windowmanager.client_geometry(self.display, self._taskbar_window())
        layout = self.log_of("tint2").rpartition("tint2: Panel 0:")[2]
        entries = []
        box = None
        for line in layout.splitlines():
            if line.rstrip().endswith(" Task:"):
                box = None
            elif found := re.search(r"Box: x = (-?\d+), y = (-?\d+), w = (\d+), h = (\d+)", line):
                box = tuple(map(int, found.groups()))
            elif (found := re.search(r"Text: .* text = (.*)$", line)) and box is not None:
                x, y, w, h = box
                entries.append((found.group(1), panel["X"] + x, panel["Y"] + y, w, h))
                box = None
        return entries

    # --- what a screen reader sees ------------------------------------------------------------

    def _read_tree(self, application):
        argv = [SYSTEM_PYTHON, str(SCREEN_READER)] + ([application] if application else [])
        result = subprocess.run(argv, env=self.tool_env, capture_output=True, timeout=STEP_TIMEOUT, check=True)
        return json.loads(result.stdout)

    def accessible(self, application):
        """The accessible objects of a running program, in tree order: role, name, text, states."""
        return self._read_tree(application)

    def text_at(self, application, object_name, offset, boundary):
        """[text, start, end] of the unit (char, word, sentence, line) at the offset of a text object,
        asked as a screen reader asks it. A program that never answers fails the step."""
        argv = [SYSTEM_PYTHON, str(SCREEN_READER), "--ask", application, object_name, str(offset), boundary]
        result = subprocess.run(argv, env=self.tool_env, capture_output=True, timeout=STEP_TIMEOUT, check=True)
        return json.loads(result.stdout)
