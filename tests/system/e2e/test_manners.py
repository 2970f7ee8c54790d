"""Desktop manners: the menus by their mnemonics, what a screen reader names, twice the scale.

Usage: test_manners.py BIN_DIR
"""

import os

from desktop import wait_until
from e2ecase import DesktopCase, main
from windows import CONNECT_DIALOG_TITLE, PORT_DIALOG_TITLE, Client, Server

# Roles a person reaches with the keyboard or the mouse and a screen reader must name.
NAMED_ROLES = {"push button", "text", "tree", "menu item", "check box", "scroll pane", "filler"}

# Controls each view must show a screen reader, as role and name: without them an empty tree, or
# one taken before the dialog opened, would pass with no unnamed control.
SHOWN_CONTROLS = {
    "server": {("push button", "Listen"), ("push button", "SendMeg"), ("tree", "登陆的计算机："),
               ("text", "发送信息：")},
    "client": {("push button", "Connect"), ("push button", "SendMeg"), ("text", "发信息：")},
    "port dialog": {("text", "输入端口号："), ("push button", "OK"), ("push button", "Cancel")},
    "connection dialog": {("text", "主机号："), ("text", "端口号："), ("push button", "OK"),
                          ("push button", "Cancel")},
}


def popup_entries(window):
    """The entries of the menu that is open, as a screen reader lists them; None while none is."""
    objects = window.objects()
    for index, o in enumerate(objects):
        if o["role"] == "popup menu" and o["showing"]:
            depth = o["depth"]
            entries = []
            for child in objects[index + 1:]:
                if child["depth"] <= depth:
                    break
                entries.append(child["name"])
            return entries
    return None


def unnamed_controls(objects):
    """Controls that take focus yet have no name for a screen reader to say: role and place."""
    return [f'{o["role"]} at {o["place"]}' for o in objects
            if o["focusable"] and o["role"] in NAMED_ROLES and not o["name"]]


def missing_controls(view, objects):
    """The controls the view must show that the screen reader was not told are showing."""
    showing = {(o["role"], o["name"]) for o in objects if o["showing"]}
    return sorted(SHOWN_CONTROLS[view] - showing)


class MannersTest(DesktopCase):
    def test_menus_open_by_their_alt_mnemonics(self):
        server = Server.start(self.desktop)
        server.window.key("alt+f")
        wait_until("the File menu", lambda: popup_entries(server) == ["Listem(L)", "Exit(E)"])
        server.window.key("Escape", "Escape")
        wait_until("the File menu to close", lambda: popup_entries(server) is None)

        client = Client.start(self.desktop)
        client.window.key("alt+f")
        wait_until("the files menu", lambda: popup_entries(client) == ["Connect", "Disconnect", "Exit"])
        client.window.key("Return")
        dialog = self.desktop.wait_window(CONNECT_DIALOG_TITLE)
        dialog.click(*Client.DIALOG_CANCEL)
        dialog.wait_hidden()

    def test_every_control_has_a_name_a_screen_reader_says(self):
        server = Server.start(self.desktop)
        client = Client.start(self.desktop)
        snapshots = {"server": server.objects(), "client": client.objects()}
        dialog = server.open_port_dialog_from_menu()
        snapshots["port dialog"] = server.objects()
        dialog.click(*Server.DIALOG_CANCEL)
        dialog.wait_hidden()
        client.click(Client.CONNECT)
        dialog = self.desktop.wait_window(CONNECT_DIALOG_TITLE)
        snapshots["connection dialog"] = client.objects()
        dialog.click(*Client.DIALOG_CANCEL)
        missing = {view: missing_controls(view, objects) for view, objects in snapshots.items()}
        self.assertEqual({k: v for k, v in missing.items() if v}, {})
        unnamed = {view: unnamed_controls(objects) for view, objects in snapshots.items()}
        self.assertEqual({k: v for k, v in unnamed.items() if v}, {})


class ScaleTest(DesktopCase):
    LOCALE = None

    def test_windows_and_dialogs_at_twice_the_scale(self):
        self.start_desktop("C.UTF-8", scale=2, size="2400x1600")
        server = Server.start(self.desktop, place=(10, 10))
        client = Client.start(self.desktop, place=(10, 10 + 2 * 330))
        self.assertEqual(server.window.size()[0], 2 * 532)
        self.assertEqual(client.window.size()[0], 2 * 616)
        self.assertEqual(server.window.size()[1] % 2, 0)
        # The tool buttons are still where the layout puts them, at twice the distance.
        client.click(Client.CONNECT)
        dialog = self.desktop.wait_window(CONNECT_DIALOG_TITLE)
        self.assertEqual(dialog.size(), (2 * 420, 2 * 163))
        keep = os.environ.get("LINECHAT_E2E_PICTURES")
        if keep:
            self.desktop.screenshot(f"{keep}/scale2-client-dialog.png")
        dialog.click(2 * Client.DIALOG_CANCEL[0], 2 * Client.DIALOG_CANCEL[1])
        dialog.wait_hidden()
        server.window.key("alt+f")
        server.window.key("l")
        dialog = self.desktop.wait_window(PORT_DIALOG_TITLE)
        self.assertEqual(dialog.size(), (2 * 376, 2 * 135))
        if keep:
            self.desktop.screenshot(f"{keep}/scale2-server-dialog.png")


if __name__ == "__main__":
    main()
