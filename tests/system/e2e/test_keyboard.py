"""Both programs worked with the keyboard alone: menus by their mnemonics, Tab through the dialogs,
Enter and Space on the focused button, Enter in the client's send box, with any modifier and over
a pasted megabyte, and Ctrl+Enter ("SendMeg") in the server's.

Usage: test_keyboard.py BIN_DIR
"""

import os
import time

from desktop import wait_until
from e2ecase import DesktopCase, main
from peers import Listener, listening_port
from windows import CONNECT_DIALOG_TITLE, Client, Server


# Every Enter the send box takes as one: each sends the line it ends and puts its line break in.
ENTER_KEYS = ["Return", "shift+Return", "ctrl+Return", "alt+Return", "ctrl+shift+Return", "KP_Enter",
              "ctrl+KP_Enter", "shift+KP_Enter"]
# A line of one word, as a pasted token or base64 is: 1 Mi characters.
LONG_WORD_CHARS = 1 << 20
# Bounds far above the send box's own work and far below a layout that grows with the square of the
# line's length (about a minute for this line): from Ctrl+V to the line on the wire, and the share
# of one core the program may take while the caret blinks in the line.
PASTE_TO_WIRE_S = 15.0
IDLE_CARET_CPU_SHARE = 0.05
IDLE_SAMPLE_S = 5.0


def cpu_seconds(pid):
    """The processor time the kernel counted for process pid: user and system, in seconds."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def entry_text(program, name):
    """The text of the entry a screen reader names `name`, or None while there is none."""
    for o in program.objects():
        if o["role"] == "text" and o["name"] == name:
            return o["text"]
    return None


class KeyboardTest(DesktopCase):
    def test_port_dialog_by_keys(self):
        server = Server.start(self.desktop)
        dialog = server.open_port_dialog_from_menu()
        dialog.type("0")
        dialog.key("Tab", "Return")  # the entry, then OK
        dialog.wait_hidden()
        wait_until("the server to listen", lambda: listening_port(server.program.process.pid))

        # Cancel, two Tabs from the entry, pressed with Space, empties the entry.
        dialog = server.open_port_dialog_from_menu()
        self.assertEqual(entry_text(server, "输入端口号："), "0")
        dialog.key("Tab", "Tab", "space")
        dialog.wait_hidden()
        dialog = server.open_port_dialog_from_menu()
        wait_until("an empty entry", lambda: entry_text(server, "输入端口号：") == "")
        # Enter and Escape in the entry do nothing.
        dialog.key("Return", "Escape")
        dialog.type("7")
        wait_until("the typed digit", lambda: entry_text(server, "输入端口号：") == "7")
        self.assertTrue(dialog.is_visible())

    def test_connection_dialog_and_send_box_by_keys(self):
        listener = Listener()
        self.addCleanup(listener.close)
        client = Client.start(self.desktop)
        client.window.key("alt+f", "Return")  # "files(&F)", its first entry "Connect"
        dialog = self.desktop.wait_window(CONNECT_DIALOG_TITLE)
        dialog.type("127.0.0.1")
        dialog.key("Tab")
        dialog.type(str(listener.port))
        dialog.key("Tab", "Return")  # OK
        dialog.wait_hidden()
        peer = listener.accept()
        self.addCleanup(peer.close)
        client.wait_status("和服务器已经建立连接！")

        # The send box has the keyboard again; Enter sends the line it ends, wherever that is.
        client.window.type("first")
        client.window.key("Return")
        peer.receive_exactly(b"first")
        client.window.type("second")
        client.window.key("Up", "End", "Return")
        peer.receive_exactly(b"first")
        client.window.key("Down", "Down", "End", "Return")
        peer.receive_exactly(b"second")

    def test_ctrl_enter_sends_from_the_server_send_box(self):
        server = Server.start(self.desktop)
        peer = self.peer(server.listen())
        server.wait_clients(["Client Socket1"])
        server.click(Server.SEND_BOX)
        # Enter and Shift+Enter only start lines; nothing goes out for them.
        server.window.type("one")
        server.window.key("Return")
        server.window.type("two")
        server.window.key("shift+Return")
        server.window.type("three")
        server.window.key("ctrl+Return")
        peer.receive_exactly(b"three")
        # Ctrl+Enter put no line break in: the same line, grown, goes out again.
        server.window.type("four")
        server.window.key("ctrl+KP_Enter")
        peer.receive_exactly(b"threefour")
        server.wait_log(["发送信息：three", "发送信息：threefour"])

    def connected_client(self):
        client, peer = super().connected_client()
        client.click(Client.SEND_BOX)
        return client, peer

    def test_every_enter_puts_its_line_break_in(self):
        client, peer = self.connected_client()
        for enter in ENTER_KEYS:
            with self.subTest(enter=enter):
                # Each key on an empty box, whatever the one before it left.
                client.window.key("ctrl+a", "Delete")
                peer.received = b""
                client.window.type("one")
                client.window.key(enter)
                peer.receive_exactly(b"one")
                # Without its line break the next line would go out joined to this one.
                client.window.type("two")
                client.window.key("Return")
                peer.receive_exactly(b"two")

    def test_pasted_text_goes_out_as_pasted(self):
        client, peer = self.connected_client()
        # A no-break space, a narrow one, an ideographic space and a zero-width no-break space.
        pasted = "a\u00a0b\u202fc\u3000d\ufeffe"
        client.paste_into(Client.SEND_BOX, pasted)
        client.window.key("Return")
        peer.receive_exactly(bytes.fromhex("61 c2a0 62 e280af 63 e38080 64 efbbbf 65"))

    def test_long_word_pasted_goes_out_at_once_and_rests_idle(self):
        client, peer = self.connected_client()
        word = "".join(chr(ord("a") + i % 26) for i in range(LONG_WORD_CHARS))
        self.desktop.paste_source(word)
        client.click(Client.SEND_BOX)
        started = time.monotonic()
        client.window.key("ctrl+v", "Return")
        peer.receive_exactly(word[:4096].encode(), timeout=PASTE_TO_WIRE_S)  # a line is cut at 4 KiB
        took = time.monotonic() - started
        print(f"\nCtrl+V of {LONG_WORD_CHARS} characters, Enter, to the line on the wire: {took:.2f} s")
        self.assertLess(took, PASTE_TO_WIRE_S)

        # The caret blinks at the start of the empty last line; put it inside the long one.
        client.window.key("Up", "End")
        client.window.type("z")
        client.window.key("Return")
        peer.receive_exactly(word[:4096].encode(), timeout=PASTE_TO_WIRE_S)
        client.window.key("Up")
        time.sleep(1.0)  # the key's own work done
        pid = client.program.process.pid
        before = cpu_seconds(pid)
        time.sleep(IDLE_SAMPLE_S)
        share = (cpu_seconds(pid) - before) / IDLE_SAMPLE_S
        print(f"idle caret in a {LONG_WORD_CHARS}-character line: {share:.1%} of one core")
        self.assertLess(share, IDLE_CARET_CPU_SHARE)


if __name__ == "__main__":
    main()
