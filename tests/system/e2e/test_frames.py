"""Window frames, places, stacking, modality, the taskbar and window names as the desktop keeps them.

Everything is read from the window manager's own properties (the actions it allows on a window,
the state it gives it, its frame, the work area, the stacking order and the active window), from
the X server (WM_TRANSIENT_FOR, the size hints, WM_NAME as xprop converts it), and from the
taskbar's (tint2's) own account of its entries, not from what the programs say of themselves.
Usage: test_frames.py BIN_DIR
"""

import pathlib

from desktop import START_TIMEOUT, STEP_TIMEOUT, wait_until
from e2ecase import DesktopCase, main
from windows import CLIENT_TITLE, CONNECT_DIALOG_TITLE, SERVER_TITLE, Client, Server
import windowmanager

SIDE_BY_SIDE = pathlib.Path(__file__).resolve().parents[3] / "scripts" / "side-by-side.sh"

# What every frame offers: a close control, and moving it by its caption.
NEEDED_ACTIONS = {"CLOSE", "MOVE"}
# What no frame offers: the windows have a fixed size.
SIZE_ACTIONS = {"MAXIMIZE_HORZ", "MAXIMIZE_VERT", "RESIZE"}
# What a dialog's frame does not offer either: a dialog has no taskbar entry to come back from.
DIALOG_REFUSED_ACTIONS = SIZE_ACTIONS | {"MINIMIZE", "FULLSCREEN"}


class FrameCase(DesktopCase):
    def assert_frame(self, window, refused, what):
        props = window.properties()
        self.assertLessEqual(NEEDED_ACTIONS, props["actions"], f"{what}: {props}")
        self.assertFalse(refused & props["actions"], f"{what}: {props}")
        left, right, top, bottom = props["frame"]
        self.assertGreater(top, bottom, f"{what} has no caption: {props}")
        return props

    def assert_dialog_frame(self, window, owner, what):
        """A dialog or box: close-only, tied to its owner, modal and off the taskbar."""
        props = self.assert_frame(window, DIALOG_REFUSED_ACTIONS, what)
        self.assertEqual(props["transient_for"], owner.id, what)
        self.assertLessEqual({"MODAL", "SKIP_TASKBAR"}, props["state"], what)

    def assert_frame_centred(self, window, what):
        """The whole frame, as the manager draws it, sits at the centre of the work area."""
        x, y, width, height = windowmanager.frame_rect(self.desktop.display, window.id)
        area_x, area_y, area_width, area_height = windowmanager.work_area(self.desktop.display)
        off = (x + width / 2 - (area_x + area_width / 2), y + height / 2 - (area_y + area_height / 2))
        self.assertLessEqual(max(map(abs, off)), 1, f"{what}'s frame is off the centre by {off}")

    def stacked_above(self, upper, lower):
        order = windowmanager.stacking(self.desktop.display)
        return upper.id in order and lower.id in order and order.index(upper.id) > order.index(lower.id)

    def active(self, window):
        return windowmanager.active_window(self.desktop.display) == window.id

    def run_program(self, cls, name, title):
        """Starts a program as its menu entry would and leaves its window where it opens."""
        program, window = self.desktop.run(name, title)
        return cls(self.desktop, program, window)

    def open_dialog(self, program):
        if isinstance(program, Server):
            return program.open_port_dialog_from_menu()
        program.click(Client.CONNECT)
        return self.desktop.wait_window(CONNECT_DIALOG_TITLE)

    def refused_box(self, program):
        """OK in the dialog with empty entries: the plain box that refuses them."""
        dialog = self.open_dialog(program)
        dialog.click(*program.DIALOG_OK)
        return dialog, self.desktop.wait_window(program.program.name)


class FrameTest(FrameCase):
    def test_main_windows_are_ordinary_windows_of_fixed_size(self):
        for start in (Server.start, Client.start):
            program = start(self.desktop)
            name = program.program.name
            props = self.assert_frame(program.window, SIZE_ACTIONS, name)
            self.assertEqual(props["types"], ["NORMAL"], name)
            self.assertIsNone(props["transient_for"], name)
            self.assertNotIn("SKIP_TASKBAR", props["state"], name)
            size = program.window.size()
            self.assertEqual(windowmanager.size_hints(self.desktop.display, program.window.id), (size, size), name)
            # The frame is asked for a close control and moving only; openbox honours the resizing
            # part of it, other managers the rest.
            functions, decorations = windowmanager.motif_hints(self.desktop.display, program.window.id)
            self.assertEqual(functions, {"MOVE", "CLOSE"}, name)
            self.assertEqual(decorations, {"BORDER", "TITLE"}, name)
            # A program that starts has the keyboard, so what is typed next goes to it.
            wait_until(f"{name} to be active", lambda: self.active(program.window))

    def test_dialogs_stay_above_their_blocked_main_window(self):
        # (program, the dialog's entry as a screen reader names it)
        cases = [(Server.start(self.desktop), "输入端口号："), (Client.start(self.desktop, place=(20, 400)), "主机号：")]
        for program, entry_name in cases:
            with self.subTest(program.program.name):
                main_window = program.window
                dialog = self.open_dialog(program)
                self.assert_dialog_frame(dialog, main_window, "dialog")
                wait_until("the dialog to be active", lambda: self.active(dialog))
                self.assertTrue(self.stacked_above(dialog, main_window))

                # A click on "Exit" of the blocked main window: the window manager raises the main
                # window with its dialog above it. Every order the stack takes counts, as the X
                # server told it until the manager had handled the click, before anything touches
                # the dialog: the program asks for its modal dialog to be activated again, which
                # would hide that a dialog went under its window for a moment.
                frames = [windowmanager.frame_of(self.desktop.display, w.id) for w in (main_window, dialog)]
                with windowmanager.restacking(self.desktop.display) as orders:
                    program.click(program.EXIT)
                    windowmanager.settle(self.desktop.display)
                places = [(order.index(frames[0]), order.index(frames[1])) for order in orders]
                self.assertTrue(all(main < above for main, above in places),
                                f"the places of the main window and its dialog in the stack, in turn: {places}")
                # Openbox gives the keyboard to the clicked window and the program hands it on to
                # its modal dialog.
                wait_until("the dialog to have the keyboard again", lambda: self.active(dialog),
                           seen=lambda: windowmanager.active_window(self.desktop.display))
                # The program ignored the click: what is typed afterwards reaches the dialog only
                # once the click has been handled.
                dialog.type("7")
                wait_until("the typed digit in the dialog",
                           lambda: any(o["role"] == "text" and o["name"] == entry_name and "7" in (o["text"] or "")
                                       for o in program.objects()))
                self.assertTrue(program.program.running())
                self.assertTrue(dialog.is_visible())

                # The dialog's close control only hides it; its main window has the keyboard again.
                dialog.close_control()
                dialog.wait_hidden()
                wait_until("the main window to be active again", lambda: self.active(main_window))
                self.assertTrue(program.program.running())

    def test_message_box_stays_above_the_dialog_it_answers(self):
        server = Server.start(self.desktop)
        dialog, box = self.refused_box(server)
        self.assert_dialog_frame(box, dialog, "message box")
        wait_until("the box to be active", lambda: self.active(box))
        self.assertTrue(self.stacked_above(box, dialog), windowmanager.stacking(self.desktop.display))
        box.key("Return")
        box.wait_hidden()
        wait_until("the dialog to be active again", lambda: self.active(dialog))
        self.assertTrue(self.stacked_above(dialog, server.window))

    def test_frames_are_centred_when_they_show(self):
        for cls, name, title in ((Server, "server", SERVER_TITLE), (Client, "client", CLIENT_TITLE)):
            with self.subTest(name):
                program = self.run_program(cls, name, title)
                self.assert_frame_centred(program.window, f"{name}'s window")
                program.window.move(20, 20)  # dialogs centre on the screen, not on their window
                dialog = self.open_dialog(program)
                self.assert_frame_centred(dialog, f"{name}'s dialog")
                dialog.click(*program.DIALOG_OK)
                box = self.desktop.wait_window(name)
                self.assert_frame_centred(box, f"{name}'s message box")
                box.key("Return")
                box.wait_hidden()
                if isinstance(program, Client):  # the client's dialog closes after its box
                    dialog.wait_hidden()
                else:
                    dialog.move(40, 40)
                    dialog.close_control()
                    dialog.wait_hidden()
                dialog = self.open_dialog(program)
                self.assert_frame_centred(dialog, f"{name}'s dialog shown again")
                dialog.close_control()
                dialog.wait_hidden()

    def test_alt_tab_switches_between_the_main_windows(self):
        server = Server.start(self.desktop)
        client = Client.start(self.desktop)
        wait_until("the client to be active", lambda: self.active(client.window))
        for window in (server.window, client.window):
            self.desktop.xdotool("key", "--clearmodifiers", "alt+Tab")
            wait_until(f'"{window.title}" to be active after Alt+Tab', lambda: self.active(window), STEP_TIMEOUT,
                       seen=lambda: windowmanager.active_window(self.desktop.display))


class ScaledFrameTest(FrameCase):
    LOCALE = None

    def test_frames_are_centred_at_twice_the_scale(self):
        # The frame is an odd number of device pixels, half a pixel of the programs' own.
        self.start_desktop("C.UTF-8", scale=2, size="2400x1600")
        server = self.run_program(Server, "server", SERVER_TITLE)
        self.assert_frame_centred(server.window, "the window")
        dialog = self.open_dialog(server)
        self.assert_frame_centred(dialog, "the dialog")
        dialog.click(2 * Server.DIALOG_OK[0], 2 * Server.DIALOG_OK[1])
        self.assert_frame_centred(self.desktop.wait_window("server"), "the message box")


class TaskbarTest(FrameCase):
    def setUp(self):
        super().setUp()
        self.desktop.start_taskbar()

    def listed(self, title):
        """The taskbar's entries once they list title; None before."""
        entries = self.desktop.taskbar_entries()
        return entries if title in [entry[0] for entry in entries] else None

    def test_taskbar_lists_both_main_windows_and_no_dialog(self):
        # Both started as from the menu: each centred, so the client covers the server.
        server = self.run_program(Server, "server", SERVER_TITLE)
        dialog, box = self.refused_box(server)
        client = self.run_program(Client, "client", CLIENT_TITLE)
        # The taskbar lays itself out afresh for the client's window, from the manager's whole list
        # of windows, with the dialog and the box in it.
        entries = wait_until("the taskbar to list the client", lambda: self.listed(CLIENT_TITLE),
                             seen=self.desktop.taskbar_entries)
        self.assertEqual(sorted(entry[0] for entry in entries), sorted([SERVER_TITLE, CLIENT_TITLE]), entries)
        box.key("Return")
        box.wait_hidden()
        dialog.close_control()
        dialog.wait_hidden()
        wait_until("the server to be active again", lambda: self.active(server.window))

        # A click on an entry brings its window to the front (a click on the active window's entry
        # would minimise it): the client's, then the server's.
        for title, x, y, width, height in sorted(entries, key=lambda entry: entry[0] == SERVER_TITLE):
            window, other = (server.window, client.window) if title == SERVER_TITLE else (client.window, server.window)
            self.desktop.xdotool("mousemove", str(x + width // 2), str(y + height // 2))
            self.desktop.xdotool("click", "1")
            wait_until(f'"{title}" to be active after a click on its entry', lambda: self.active(window))
            self.assertTrue(self.stacked_above(window, other), windowmanager.stacking(self.desktop.display))

    def test_start_script_shows_both_windows_apart(self):
        bin_dir = self.desktop.bin_dir
        self.desktop.launch("side-by-side", ["bash", str(SIDE_BY_SIDE), str(bin_dir / "linechat-server"),
                                             str(bin_dir / "linechat-client")])
        windows = [self.desktop.wait_window(SERVER_TITLE, START_TIMEOUT),
                   self.desktop.wait_window(CLIENT_TITLE, START_TIMEOUT)]
        area_x, area_y, area_width, area_height = windowmanager.work_area(self.desktop.display)

        def frames():
            return [windowmanager.frame_rect(self.desktop.display, window.id) for window in windows]

        def apart():
            (server_x, _, server_width, _), (client_x, _, _, _) = placed = frames()
            whole = all(area_x <= x and x + w <= area_x + area_width and area_y <= y and y + h <= area_y + area_height
                        for x, y, w, h in placed)
            return whole and server_x + server_width <= client_x

        wait_until("the server left of the client, both whole on the screen", apart, seen=frames)


class LegacyNameCase(FrameCase):
    """WM_NAME, read by a tool in the programs' own locale, is each window's title."""

    LOCALE = None
    CODEC = None

    def assert_legacy_name(self, window, text, what):
        # Plain Latin-1 text goes as STRING, anything else as compound text (ICCCM).
        expected = ("STRING" if text.isascii() else "COMPOUND_TEXT", text)
        self.assertEqual(windowmanager.legacy_name(self.desktop.display, window.id, self.LOCALE, self.CODEC),
                         expected, f"{what} under {self.LOCALE}")

    def check_legacy_names(self):
        for cls, name, title in ((Server, "server", SERVER_TITLE), (Client, "client", CLIENT_TITLE)):
            program = self.run_program(cls, name, title)
            self.assert_legacy_name(program.window, title, f"{name}'s window")
            dialog = self.open_dialog(program)
            self.assert_legacy_name(dialog, dialog.title, f"{name}'s dialog")
            dialog.click(*program.DIALOG_OK)
            box = self.desktop.wait_window(name)
            self.assert_legacy_name(box, name, f"{name}'s message box")
            box.key("Return")
            box.wait_hidden()


class LegacyNameGb2312Test(LegacyNameCase):
    LOCALE = "zh_CN.GB2312"
    CODEC = "gb2312"

    def test_legacy_names(self):
        self.check_legacy_names()


class LegacyNameUtf8Test(LegacyNameCase):
    LOCALE = "zh_CN.UTF-8"
    CODEC = "utf-8"

    def test_legacy_names(self):
        self.check_legacy_names()


if __name__ == "__main__":
    main()
