"""Text that arrives while the user is in another window asks the desktop for attention.

What the window asks is read from the X server (xprop: the urgency hint of WM_HINTS and the state
the window manager keeps in _NET_WM_STATE); how often it asks is counted from the X server's own
PropertyNotify events on the window.

Usage: test_attention.py BIN_DIR
"""

import subprocess

import windowmanager
from desktop import STEP_TIMEOUT, wait_until
from e2ecase import DesktopCase, main
from windows import Client, Server

# Lines sent at once in the flood; the server shows them over many passes of its event loop.
FLOOD_LINES = 2000


def attention(desktop, wid):
    """(urgent, demands attention) of a window, as xprop reads WM_HINTS and _NET_WM_STATE."""
    out = subprocess.run(["xprop", "-id", str(wid), "WM_HINTS", "_NET_WM_STATE"], env=desktop.tool_env,
                         capture_output=True, text=True, check=True, timeout=STEP_TIMEOUT).stdout
    return "The urgency hint bit is set" in out, "_NET_WM_STATE_DEMANDS_ATTENTION" in out


class PropertyChanges:
    """Counts the X server's PropertyNotify events for two properties of a window while a block runs."""

    NAMES = ("WM_HINTS", "_NET_WM_STATE")

    def __init__(self, desktop, wid):
        self.display_name = desktop.display
        self.wid = int(wid)
        self.counts = dict.fromkeys(self.NAMES, 0)

    def __enter__(self):
        from Xlib import X  # Debian's python3-xlib

        self.connection = windowmanager.connection(self.display_name)
        self.d = self.connection.__enter__()
        self.window = self.d.create_resource_object("window", self.wid)
        self.window.change_attributes(event_mask=X.PropertyChangeMask)
        self.d.sync()
        return self

    def count(self):
        """Takes in the events that have arrived so far."""
        from Xlib import X

        self.d.sync()
        atoms = {self.d.intern_atom(name): name for name in self.NAMES}
        while self.d.pending_events():
            event = self.d.next_event()
            if event.type == X.PropertyNotify and event.atom in atoms:
                self.counts[atoms[event.atom]] += 1
        return self.counts

    def __exit__(self, *exc):
        self.connection.__exit__(*exc)


class AttentionTest(DesktopCase):
    def away(self, window, other):
        """Activates another program's window: the user works elsewhere."""
        other.window.focus()
        wait_until("the other window to be active",
                   lambda: windowmanager.active_window(self.desktop.display) == other.window.id)
        self.assertEqual(attention(self.desktop, window.id), (False, False))

    def assert_asks_until_activated(self, window):
        wait_until("the window to ask for attention",
                   lambda: attention(self.desktop, window.id) == (True, True),
                   seen=lambda: attention(self.desktop, window.id))
        window.focus()
        wait_until("the request to end once the window is active",
                   lambda: attention(self.desktop, window.id) == (False, False),
                   seen=lambda: attention(self.desktop, window.id))

    def listening_server(self):
        server = Server.start(self.desktop)
        port = server.listen()
        peer = self.peer(port)
        server.wait_clients(["Client Socket1"])
        return server, peer

    def test_server_asks_while_the_user_is_elsewhere_until_activated(self):
        server, peer = self.listening_server()
        other = Client.start(self.desktop)
        self.away(server.window, other)
        peer.send(b"hello\r\n")
        wait_until("the text in the log", lambda: "hello" in (server.log() or ""))
        self.assert_asks_until_activated(server.window)
        # Back again: a second request once the user has left a second time.
        self.away(server.window, other)
        peer.send(b"again\r\n")
        self.assert_asks_until_activated(server.window)

    def test_client_asks_while_the_user_is_elsewhere_until_activated(self):
        client, peer = self.connected_client()
        other = Server.start(self.desktop)
        self.away(client.window, other)
        peer.send("你好\r\n".encode("utf-8"))
        self.assert_asks_until_activated(client.window)

    def test_nothing_while_the_window_is_active(self):
        server, peer = self.listening_server()
        server.window.focus()
        peer.send(b"seen at once\r\n")
        wait_until("the text in the log", lambda: "seen at once" in (server.log() or ""))
        windowmanager.settle(self.desktop.display)
        self.assertEqual(attention(self.desktop, server.window.id), (False, False))

    def test_a_flood_asks_once(self):
        server, peer = self.listening_server()
        other = Client.start(self.desktop)
        self.away(server.window, other)
        with PropertyChanges(self.desktop, server.window.id) as changes:
            peer.send(b"".join(b"line %d\r\n" % i for i in range(FLOOD_LINES)))
            wait_until("the whole flood in the log",
                       lambda: f"line {FLOOD_LINES - 1}" in (server.log() or ""), 6 * STEP_TIMEOUT)
            windowmanager.settle(self.desktop.display)
            counts = changes.count()
        self.assertEqual(attention(self.desktop, server.window.id), (True, True))
        print(f"\nproperty changes during a flood of {FLOOD_LINES} lines: {counts}")
        # One urgency hint set; the window manager adds the state once (for the hint and the
        # request it may write the same list again).
        self.assertEqual(counts["WM_HINTS"], 1, counts)
        self.assertLessEqual(counts["_NET_WM_STATE"], 2, counts)


if __name__ == "__main__":
    main()
