"""The two programs as a person works them: places of the controls and the steps of each command.

Places are (left, top) within the window's client area, below the menu bar. The window manager
puts its frame around each X window, which is the client area with the menu bar on top.
"""

from desktop import STEP_TIMEOUT, wait_until
from peers import listening_port

SERVER_TITLE = "Server应用程序"
PORT_DIALOG_TITLE = "设置端口号"
CLIENT_TITLE = "客户端应用程序"
CONNECT_DIALOG_TITLE = "设置端口"


def centre(left, top, width, height):
    return left + width // 2, top + height // 2


class ProgramWindow:
    CLIENT_AREA = (0, 0)
    STATUS_TOP = 0

    def __init__(self, desktop, program, window):
        self.desktop = desktop
        self.program = program
        self.window = window
        self.scale = desktop.scale or 1
        width, height = window.size()
        self.menu_height = height - self.scale * self.CLIENT_AREA[1]

    def click(self, place):
        """Clicks at a place of the layout, in the layout's pixels."""
        x, y = place
        self.window.click(self.scale * x, self.scale * y + self.menu_height)

    def objects(self):
        return self.desktop.accessible(self.program.name)

    def status_text(self):
        """The status line, read the way a screen reader reads it."""
        top = self.scale * self.STATUS_TOP + self.menu_height
        for o in self.objects():
            if o["role"] == "label" and o["place"] and o["place"][1] >= top:
                return o["name"]
        return None

    def wait_status(self, expected, timeout=STEP_TIMEOUT):
        self._wait_equal("status line", self.status_text, expected, timeout)

    @staticmethod
    def _wait_equal(what, read, expected, timeout):
        last = []

        def probe():
            last[:] = [read()]
            return last[0] == expected

        wait_until(f"{what} {expected!r}", probe, timeout, seen=lambda: last[0])

    def box_text(self, caption):
        """The message of the open box with this caption, as a screen reader reads it; None while
        no such box shows."""
        objects = self.objects()
        for index, o in enumerate(objects):
            if o["role"] == "alert" and o["name"] == caption and o["showing"]:
                lines = []
                for child in objects[index + 1:]:
                    if child["depth"] <= o["depth"]:
                        break
                    if child["role"] == "label" and child["name"]:
                        lines.append(child["name"])
                return "\n".join(lines)
        return None

    def wait_box_text(self, caption, expected, timeout=STEP_TIMEOUT):
        self._wait_equal(f"box {caption!r}", lambda: self.box_text(caption), expected, timeout)

    def button_enabled(self, caption):
        for o in self.objects():
            if o["role"] == "push button" and o["name"] == caption:
                return o["enabled"]
        raise AssertionError(f"no button {caption!r}")

    def log_object(self):
        """The log as a screen reader lists it, found by the name its label gives it."""
        for o in self.objects():
            if o["role"] == "text" and o["name"] == self.LOG_NAME:
                return o
        return None

    def log_unit(self, offset, boundary):
        """[text, start, end] of the log's unit (char, word, sentence, line) at the offset."""
        return self.desktop.text_at(self.program.name, self.LOG_NAME, offset, boundary)

    def log(self):
        """The log's text as a screen reader reads it: each line followed by a line break."""
        found = self.log_object()
        return found["text"] if found else None

    def wait_log(self, lines, timeout=STEP_TIMEOUT):
        """Waits until a screen reader reads these lines in the log."""
        self._wait_equal("log", self.log, "".join(line + "\n" for line in lines), timeout)

    def copy_log(self):
        """Selects the whole log and copies it, as a person would, and returns the clipboard."""
        self.click(self.LOG)
        self.window.key("ctrl+a", "ctrl+c")
        return self.desktop.clipboard_text()

    def type_into(self, box_place, text):
        self.click(box_place)
        self.window.type(text)

    def paste_into(self, box_place, text):
        self.desktop.paste_source(text)
        self.click(box_place)
        self.window.key("ctrl+v")


class Server(ProgramWindow):
    CLIENT_AREA = (532, 302)
    STATUS_TOP = 279
    LISTEN = centre(0, 2, 67, 23)
    EXIT = centre(67, 2, 66, 23)
    SEND = centre(133, 2, 60, 23)
    LOG = centre(222 + 6, 30 + 21, 300, 145)
    LOG_NAME = "接收到的文本："
    SEND_BOX = centre(222 + 6, 30 + 186, 300, 64)
    DIALOG_SIZE = (376, 135)
    DIALOG_OK = centre(114, 98 + 9, 64, 19)
    DIALOG_CANCEL = centre(195, 98 + 9, 61, 19)

    @classmethod
    def start(cls, desktop, place=(20, 20), argv=None, extra_env=None):
        program, window = desktop.run("server", SERVER_TITLE, argv, extra_env)
        window.move(*place)
        return cls(desktop, program, window)

    def open_port_dialog_from_menu(self):
        # "File(&F)", then "Listem(&L)": both by their mnemonics.
        self.window.key("alt+f")
        self.window.key("l")
        return self.desktop.wait_window(PORT_DIALOG_TITLE)

    def listen(self, port_text="0"):
        """Listens through the menu and the port dialog; returns the port the system chose."""
        dialog = self.open_port_dialog_from_menu()
        dialog.key("ctrl+a")
        dialog.type(port_text)
        dialog.click(*self.DIALOG_OK)
        dialog.wait_hidden()
        return wait_until("the server to listen", lambda: listening_port(self.program.process.pid))

    def clients(self):
        """The entries under "Computers" in the tree, as a screen reader lists them."""
        cells = [o["name"] for o in self.objects() if o["role"] == "table cell"]
        return cells[1:] if cells and cells[0] == "Computers" else None

    def wait_clients(self, expected, timeout=STEP_TIMEOUT):
        self._wait_equal("client list", self.clients, expected, timeout)



class Client(ProgramWindow):
    CLIENT_AREA = (616, 325)
    STATUS_TOP = 301
    CONNECT = centre(0, 2, 65, 30)
    DISCONNECT = centre(65, 2, 83, 30)
    SEND = centre(148, 2, 65, 30)
    EXIT = centre(213, 2, 65, 30)
    LOG = centre(3, 37 + 24, 300, 238)
    LOG_NAME = "接收到的信息："
    SEND_BOX = centre(311 + 3, 37 + 24, 300, 238)
    DIALOG_SIZE = (420, 163)
    DIALOG_HOST = centre(165, 6 + 27, 127, 21)
    DIALOG_PORT = centre(165, 6 + 63, 127, 21)
    DIALOG_OK = centre(126, 111 + 18, 61, 19)
    DIALOG_CANCEL = centre(222, 111 + 18, 64, 19)

    @classmethod
    def start(cls, desktop, place=(900, 20), argv=None, extra_env=None):
        program, window = desktop.run("client", CLIENT_TITLE, argv, extra_env)
        window.move(*place)
        return cls(desktop, program, window)

    def connect_to(self, port, host="127.0.0.1"):
        """"Connect" on the tool bar, host and port typed into the dialog, "OK"."""
        self.click(self.CONNECT)
        dialog = self.desktop.wait_window(CONNECT_DIALOG_TITLE)
        # The entries keep their texts between showings: each is selected and typed over.
        dialog.click(*self.DIALOG_HOST)
        dialog.key("ctrl+a")
        dialog.type(host)
        dialog.key("Tab", "ctrl+a")
        dialog.type(str(port))
        dialog.click(*self.DIALOG_OK)
        dialog.wait_hidden()
        self.wait_status("和服务器已经建立连接！")

