"""Each program's windows show the program's own icon, as the X server holds it for taskbars and
window switchers (_NET_WM_ICON), compared with the packaged picture drawn by another renderer
(librsvg's rsvg-convert).

Usage: test_icons.py BIN_DIR
"""

import pathlib
import subprocess

import windowmanager
from desktop import STEP_TIMEOUT
from e2ecase import DesktopCase, main
from windows import CONNECT_DIALOG_TITLE, Client, Server

ICONS = pathlib.Path(__file__).resolve().parents[3] / "packaging" / "icons"

# The mean difference per colour channel (0 to 255, both pictures over white) within which two
# renderers' drawings of one picture stay; the two programs' pictures differ by several times more.
SAME_PICTURE = 12
# Sizes a taskbar and a window switcher pick from: a window must offer at least these.
NEEDED_SIZES = {(16, 16), (32, 32)}


def window_icons(display_name, wid):
    """The pictures the window offers as its icon: {(width, height): [(r, g, b), ...]} over white."""
    from Xlib import Xatom  # Debian's python3-xlib

    with windowmanager.connection(display_name) as d:
        window = d.create_resource_object("window", int(wid))
        prop = window.get_full_property(d.intern_atom("_NET_WM_ICON"), Xatom.CARDINAL)
    values = list(prop.value) if prop is not None else []
    icons = {}
    while len(values) >= 2:
        width, height = values[0], values[1]
        pixels = values[2:2 + width * height]
        if len(pixels) != width * height:
            raise AssertionError(f"a {width}x{height} icon holds only {len(pixels)} pixels")
        icons[(width, height)] = [over_white(p >> 24, (p >> 16) & 255, (p >> 8) & 255, p & 255) for p in pixels]
        values = values[2 + width * height:]
    return icons


def over_white(alpha, red, green, blue):
    return tuple((c * alpha + 255 * (255 - alpha)) // 255 for c in (red, green, blue))


def drawn(program, size):
    """The packaged picture of the program drawn by librsvg at a size, over white."""
    width, height = size
    png = subprocess.run(
        ["rsvg-convert", "-w", str(width), "-h", str(height), "-b", "white", str(ICONS / f"linechat-{program}.svg")],
        check=True, capture_output=True, timeout=STEP_TIMEOUT).stdout
    rgb = subprocess.run(["convert", "png:-", "-depth", "8", "rgb:-"], input=png, check=True, capture_output=True,
                         timeout=STEP_TIMEOUT).stdout
    return [tuple(rgb[i:i + 3]) for i in range(0, len(rgb), 3)]


def difference(first, second):
    """Mean difference per colour channel of two pictures of one size."""
    return sum(abs(a - b) for p, q in zip(first, second) for a, b in zip(p, q)) / (3 * len(first))


class IconsTest(DesktopCase):
    def assert_shows_icon_of(self, window, program, other):
        icons = window_icons(self.desktop.display, window.id)
        self.assertTrue(NEEDED_SIZES <= icons.keys(), f'"{window.title}" offers icons of {sorted(icons)}')
        for size, pixels in icons.items():
            with self.subTest(window=window.title, size=size):
                own = difference(pixels, drawn(program, size))
                others = difference(pixels, drawn(other, size))
                print(f"{window.title} {size}: {own:.1f} from its picture, {others:.1f} from the other")
                self.assertLess(own, SAME_PICTURE)
                self.assertGreater(others, 2 * own)

    def test_each_window_shows_its_programs_icon(self):
        server = Server.start(self.desktop)
        client = Client.start(self.desktop)
        self.assert_shows_icon_of(server.window, "server", "client")
        self.assert_shows_icon_of(client.window, "client", "server")
        # The dialogs are the program's windows too.
        self.assert_shows_icon_of(server.open_port_dialog_from_menu(), "server", "client")
        client.click(Client.CONNECT)
        self.assert_shows_icon_of(self.desktop.wait_window(CONNECT_DIALOG_TITLE), "client", "server")


if __name__ == "__main__":
    main()
