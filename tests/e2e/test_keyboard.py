"""Both programs worked with the keyboard alone: menus by their mnemonics, Tab through the dialogs,
Enter and Space on the focused button, Enter in the client's send box.

Usage: test_keyboard.py BIN_DIR
"""

from desktop import wait_until
from e2ecase import DesktopCase, main
from peers import Listener, listening_port
from windows import CONNECT_DIALOG_TITLE, Client, Server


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


if __name__ == "__main__":
    main()
