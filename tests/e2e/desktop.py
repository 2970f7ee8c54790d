"""A private X desktop for driving the real programs as a person would.

Desktop starts its own X server (Xvfb, display number chosen by the server itself), a session bus
with the accessibility bus on it, and the programs as separate processes. It works them only with
the X input devices (xdotool) and looks at them through the screen, the window geometry and the
accessibility tree a screen reader sees. Every process it starts dies with it, also when the test
fails or the driver itself is killed.
"""

import ctypes
import json
import os
import pathlib
import shutil
import signal
import subprocess
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent
SCREEN_READER = HERE / "screenreader.py"
SYSTEM_PYTHON = "/usr/bin/python3"  # the accessibility bindings are Debian's, not a virtualenv's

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
        out = self.desktop.xdotool("getwindowgeometry", "--shell", self.id)
        values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        return {k: int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT")}

    def size(self):
        g = self.geometry()
        return g["WIDTH"], g["HEIGHT"]

    def move(self, x, y):
        self.desktop.xdotool("windowmove", "--sync", self.id, str(x), str(y))

    def focus(self):
        """Gives the window the keyboard; without a window manager nobody else does."""
        self.desktop.xdotool("windowfocus", "--sync", self.id)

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
        """What a window manager does on the close control: a WM_DELETE_WINDOW message."""
        from Xlib import X, display, protocol  # Debian's python3-xlib

        d = display.Display(self.desktop.display)
        try:
            protocols = d.intern_atom("WM_PROTOCOLS")
            delete = d.intern_atom("WM_DELETE_WINDOW")
            window = d.create_resource_object("window", int(self.id))
            event = protocol.event.ClientMessage(
                window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0])
            )
            window.send_event(event, event_mask=X.NoEventMask)
            d.sync()
        finally:
            d.close()

    def is_visible(self):
        return self.id in self.desktop.visible_windows(self.title)

    def wait_hidden(self, timeout=STEP_TIMEOUT):
        wait_until(f'"{self.title}" to be hidden', lambda: not self.is_visible(), timeout)

    def screenshot(self, path):
        """The window's pixels as they are on the screen."""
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

    def run(self, name, title):
        """Starts program `name` and waits for its main window with the given caption."""
        process = self._spawn(name, [str(self.bin_dir / name)])
        program = Program(self, name, process)
        window = self.wait_window(title, START_TIMEOUT, program)
        return program, window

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
        """Ids of the mapped top-level windows whose caption is exactly title.

        Captions are read from _NET_WM_NAME, which is UTF-8 whatever the program's locale; the
        legacy WM_NAME of a program in a GB2312 locale is compound text that xdotool cannot match."""
        from Xlib import X, display  # Debian's python3-xlib

        d = display.Display(self.display)
        try:
            utf8 = d.intern_atom("UTF8_STRING")
            net_wm_name = d.intern_atom("_NET_WM_NAME")
            found = []
            for window in d.screen().root.query_tree().children:
                prop = window.get_full_property(net_wm_name, utf8)
                if prop is None or prop.value.decode("utf-8", "replace") != title:
                    continue
                if window.get_attributes().map_state == X.IsViewable:
                    found.append(str(window.id))
            return found
        finally:
            d.close()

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

    # --- what a screen reader sees ------------------------------------------------------------

    def _read_tree(self, application):
        argv = [SYSTEM_PYTHON, str(SCREEN_READER)] + ([application] if application else [])
        result = subprocess.run(argv, env=self.tool_env, capture_output=True, timeout=STEP_TIMEOUT, check=True)
        return json.loads(result.stdout)

    def accessible(self, application):
        """The accessible objects of a running program, in tree order: role, name, text, states."""
        return self._read_tree(application)
