"""Where the keyboard is, as the user sees it and as the window manager tells it: the focused log
draws a frame that shows, what is typed into a log reaches the send box, and after the client's box
that refuses empty entries the keyboard is back in the client's own window.

Usage: test_focus.py BIN_DIR
"""

import subprocess
import time

import windowmanager
from desktop import STEP_TIMEOUT, wait_until
from e2ecase import DesktopCase, main
from windows import CONNECT_DIALOG_TITLE, Client, Server

# A focus indicator must differ from the same pixels without focus by this contrast ratio at least,
# and be this many pixels thick, all around the control (the measure WCAG 2.2 sets for it).
FOCUS_CONTRAST = 3.0
FOCUS_THICKNESS = 2
# Rows and columns of the log where the frame is looked for: all but the corners' share, which a
# rounded frame may leave out.
SIDE_SHARE = 0.8
# How often the refused-entries box is closed: the focus went astray in about one run of three.
BOX_ROUNDS = 8
# How long the keyboard must stay where it went back to.
SETTLE_S = 1.0


def give_a_key_to(desktop, character):
    """Maps a spare key to the character for the rest of the desktop's life. xdotool types a
    character the keymap lacks by remapping a key for a moment, and a program busy enough to read
    the key after the mapping is back gets no character at all."""
    keysym = 0x01000000 + ord(character)
    with windowmanager.connection(desktop.display) as d:
        first = d.display.info.min_keycode
        count = d.display.info.max_keycode - first + 1
        spare = next(first + i for i, syms in enumerate(d.get_keyboard_mapping(first, count)) if not any(syms))
        d.change_keyboard_mapping(spare, [(keysym,)])
        d.sync()


def luminance(rgb):
    """Relative luminance of an sRGB pixel, as WCAG defines it."""

    def linear(c):
        c /= 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4

    r, g, b = map(linear, rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def active_window(display):
    """_NET_ACTIVE_WINDOW of the root window, as xprop reads it; None when no window is active."""
    out = subprocess.run(["xprop", "-display", display, "-root", "-notype", "_NET_ACTIVE_WINDOW"],
                         capture_output=True, text=True, check=True, timeout=STEP_TIMEOUT).stdout
    value = out.rsplit(" ", 1)[-1].strip().split(",")[0]
    return int(value, 16) or None if value.startswith("0x") else None


class FocusTest(DesktopCase):
    def grab(self, program, place, size):
        """The pixels of a control as they are on the screen: rows of (r, g, b)."""
        g = program.window.geometry()
        s = program.scale
        x, y = g["X"] + s * place[0], g["Y"] + program.menu_height + s * place[1]
        width, height = s * size[0], s * size[1]
        raw = subprocess.run(
            ["import", "-display", self.desktop.display, "-window", "root", "-crop", f"{width}x{height}+{x}+{y}",
             "+repage", "-depth", "8", "rgb:-"],
            capture_output=True, check=True, timeout=STEP_TIMEOUT).stdout
        self.assertEqual(len(raw), width * height * 3)
        pixels = [tuple(raw[i:i + 3]) for i in range(0, len(raw), 3)]
        return [pixels[row * width:(row + 1) * width] for row in range(height)]

    def assert_focus_frame(self, program, log_place, log_size, away):
        """Grabs the log with the keyboard elsewhere and in the log: the pixels that changed, by
        enough contrast, must run all around it, FOCUS_THICKNESS deep on every side."""
        program.click(away)
        unfocused = wait_until("the log to repaint", lambda: self.grab_if_settled(program, log_place, log_size))
        program.click(centre_of(log_place, log_size))
        # The log repaints after the click; the frame is there once two grabs agree.
        focused = wait_until("the log to repaint", lambda: self.grab_if_settled(program, log_place, log_size))
        changed = [[contrast(a, b) >= FOCUS_CONTRAST for a, b in zip(row_a, row_b)]
                   for row_a, row_b in zip(unfocused, focused)]
        height, width = len(changed), len(changed[0])
        rows = range(int(height * (1 - SIDE_SHARE) / 2), int(height * (1 + SIDE_SHARE) / 2))
        columns = range(int(width * (1 - SIDE_SHARE) / 2), int(width * (1 + SIDE_SHARE) / 2))
        sides = {
            "left": [sum(changed[y][:width // 2]) for y in rows],
            "right": [sum(changed[y][width // 2:]) for y in rows],
            "top": [sum(changed[y][x] for y in range(height // 2)) for x in columns],
            "bottom": [sum(changed[y][x] for y in range(height // 2, height)) for x in columns],
        }
        for side, counts in sides.items():
            thin = sum(n < FOCUS_THICKNESS for n in counts)
            self.assertEqual(thin, 0, f"{program.program.name}: on the {side} side {thin} of {len(counts)} "
                                      f"lines show fewer than {FOCUS_THICKNESS} pixels of focus frame")

    def grab_if_settled(self, program, place, size):
        first = self.grab(program, place, size)
        return first if first == self.grab(program, place, size) else None

    def test_focused_log_draws_a_frame_that_shows(self):
        server = Server.start(self.desktop)
        client = Client.start(self.desktop)
        # (program, the log's place and size, a place that takes the keyboard from it)
        cases = [(server, (222 + 6, 30 + 21), (300, 145), Server.SEND_BOX),
                 (client, (3, 37 + 24), (300, 238), Client.SEND_BOX)]
        for program, place, size, away in cases:
            with self.subTest(program.program.name):
                self.assert_focus_frame(program, place, size, away)

    def test_typing_into_the_client_log_goes_to_the_send_box(self):
        give_a_key_to(self.desktop, "你")
        client, peer = self.connected_client()
        peer.send(b"hello")
        client.wait_log(["hello"])
        client.type_into(Client.SEND_BOX, "ab")
        client.window.key("Left")  # the caret between "a" and "b"

        # Keys that scroll, select and copy stay with the log: the caret in the send box stays.
        client.click(Client.LOG)
        client.window.key("Up", "Down", "Prior", "Next", "Home", "End", "ctrl+a", "ctrl+c")
        wait_until("the log's text on the clipboard", lambda: self.desktop.clipboard_text() == "hello",
                   seen=self.desktop.clipboard_text)
        # Text goes in at the send box's caret, and the send box keeps the keyboard.
        client.window.type("X你 ")
        client.window.type("y")
        client.window.key("End", "Return")
        peer.receive_exactly("aX你 yb".encode())

    def test_typing_into_the_server_log_goes_to_the_send_box(self):
        server = Server.start(self.desktop)
        port = server.listen()
        peer = self.peer(port)
        server.wait_clients(["Client Socket1"])
        server.type_into(Server.SEND_BOX, "one")
        server.click(Server.LOG)
        server.window.type("two")
        server.window.key("ctrl+Return")
        peer.receive_exactly(b"onetwo")

    def test_keyboard_back_in_the_client_after_the_refused_entries_box(self):
        # Another program's window, which the keyboard must not fall to.
        Server.start(self.desktop, place=(20, 400))
        client = Client.start(self.desktop)
        client.click(Client.SEND_BOX)
        display = self.desktop.display
        for round_number in range(BOX_ROUNDS):
            with self.subTest(round=round_number):
                client.click(Client.CONNECT)
                dialog = self.desktop.wait_window(CONNECT_DIALOG_TITLE)
                dialog.click(*Client.DIALOG_OK)
                box = self.desktop.wait_window("client")
                client.wait_box_text("client", "主机号和端口号不能为空！")
                box.key("Return")
                dialog.wait_hidden()
                wait_until("the client's window to be active", lambda: active_window(display) == int(client.window.id),
                           seen=lambda: active_window(display))
                # It stays so once what the window manager and the program still had to do is done.
                time.sleep(SETTLE_S)
                self.assertEqual(active_window(display), int(client.window.id))
        # The keyboard is where the user left it, in the send box: typed without activating anything.
        self.desktop.xdotool("type", "--clearmodifiers", "k")
        wait_until("the typed letter in the send box",
                   lambda: any(o["role"] == "text" and o["name"] == "发信息：" and o["text"] == "k"
                               for o in client.objects()))


def centre_of(place, size):
    return place[0] + size[0] // 2, place[1] + size[1] // 2


if __name__ == "__main__":
    main()
