"""Window frames, stacking and modality as the window manager (openbox) keeps them.

Everything is read from the window manager's own properties (the actions it allows on a window,
the state it gives it, the stacking order and the active window) and from WM_TRANSIENT_FOR on the
X window, not from what the programs say of themselves.
Usage: test_frames.py BIN_DIR
"""

from desktop import wait_until
from e2ecase import DesktopCase, main
from windows import CONNECT_DIALOG_TITLE, PORT_DIALOG_TITLE, Client, Server
import windowmanager

# What a tool window's frame offers: a close control, and moving it by its caption.
NEEDED_ACTIONS = {"CLOSE", "MOVE"}
# What it never offers.
REFUSED_ACTIONS = {"MINIMIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT", "RESIZE", "FULLSCREEN"}


class FrameTest(DesktopCase):
    def assert_tool_frame(self, window, what):
        props = window.properties()
        self.assertLessEqual(NEEDED_ACTIONS, props["actions"], f"{what}: {props}")
        self.assertFalse(REFUSED_ACTIONS & props["actions"], f"{what}: {props}")
        left, right, top, bottom = props["frame"]
        self.assertGreater(top, bottom, f"{what} has no caption: {props}")
        return props

    def stacked_above(self, upper, lower):
        order = windowmanager.stacking(self.desktop.display)
        return upper.id in order and lower.id in order and order.index(upper.id) > order.index(lower.id)

    def active(self, window):
        return windowmanager.active_window(self.desktop.display) == window.id

    def test_main_windows_have_only_a_close_control(self):
        for start in (Server.start, Client.start):
            program = start(self.desktop)
            props = self.assert_tool_frame(program.window, program.program.name)
            self.assertIsNone(props["transient_for"], program.program.name)
            self.assertNotIn("SKIP_TASKBAR", props["state"], program.program.name)
            # A program that starts has the keyboard, so what is typed next goes to it.
            wait_until(f"{program.program.name} to be active", lambda: self.active(program.window))

    def open_dialog(self, program):
        if isinstance(program, Server):
            return program.open_port_dialog_from_menu()
        program.click(Client.CONNECT)
        return self.desktop.wait_window(CONNECT_DIALOG_TITLE)

    def test_dialogs_stay_above_their_blocked_main_window(self):
        # (program, the dialog's entry as a screen reader names it)
        cases = [(Server.start(self.desktop), "输入端口号："), (Client.start(self.desktop, place=(20, 400)), "主机号：")]
        for program, entry_name in cases:
            with self.subTest(program.program.name):
                main_window = program.window
                dialog = self.open_dialog(program)
                props = self.assert_tool_frame(dialog, "dialog")
                self.assertEqual(props["transient_for"], main_window.id)
                self.assertLessEqual({"MODAL", "SKIP_TASKBAR"}, props["state"])
                wait_until("the dialog to be active", lambda: self.active(dialog))
                self.assertTrue(self.stacked_above(dialog, main_window))

                # A click on "Exit" of the blocked main window: the window manager raises the main
                # window with its dialog still above it, and the program ignores the click. What
                # is typed afterwards reaches the dialog only once the click has been handled.
                program.click(program.EXIT)
                dialog.type("7")
                wait_until("the typed digit in the dialog",
                           lambda: any(o["role"] == "text" and o["name"] == entry_name and "7" in (o["text"] or "")
                                       for o in program.objects()))
                self.assertTrue(program.program.running())
                self.assertTrue(dialog.is_visible())
                self.assertTrue(self.stacked_above(dialog, main_window),
                                windowmanager.stacking(self.desktop.display))
                self.assertTrue(self.active(dialog), windowmanager.active_window(self.desktop.display))

                # The dialog's close control only hides it; its main window has the keyboard again.
                dialog.close_control()
                dialog.wait_hidden()
                wait_until("the main window to be active again", lambda: self.active(main_window))
                self.assertTrue(program.program.running())

    def test_message_box_stays_above_the_dialog_it_answers(self):
        server = Server.start(self.desktop)
        dialog = server.open_port_dialog_from_menu()
        dialog.click(*Server.DIALOG_OK)  # an empty entry is refused with a plain box
        box = self.desktop.wait_window("server")
        props = self.assert_tool_frame(box, "message box")
        self.assertEqual(props["transient_for"], dialog.id)
        self.assertLessEqual({"MODAL", "SKIP_TASKBAR"}, props["state"])
        wait_until("the box to be active", lambda: self.active(box))
        self.assertTrue(self.stacked_above(box, dialog), windowmanager.stacking(self.desktop.display))
        box.key("Return")
        box.wait_hidden()
        wait_until("the dialog to be active again", lambda: self.active(dialog))
        self.assertTrue(self.stacked_above(dialog, server.window))


if __name__ == "__main__":
    main()
