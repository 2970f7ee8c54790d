"""Chinese text between the two programs and plain peers, under a GB2312 and a UTF-8 locale.

Each program sends the bytes of its locale's code set; a peer that speaks the same code set checks
them byte for byte, and the other program shows them as they were typed.
Usage: test_codesets.py BIN_DIR
"""

import os
import subprocess

from e2ecase import DesktopCase, main
from peers import Listener, listening_port
from windows import Client, Server

# (locale, the code set it names, its codec in this driver)
LOCALES = [("zh_CN.GB2312", "GB2312", "gb2312"), ("zh_CN.UTF-8", "UTF-8", "utf-8")]


def installed_locales():
    out = subprocess.run(["locale", "-a"], capture_output=True, text=True, check=True).stdout
    return {name.lower().replace("-", "") for name in out.split()}


def ensure_locale(name, charmap):
    """Generates the locale when it is missing (root only); returns why it cannot be had, or None."""
    if name.lower().replace("-", "") in installed_locales():
        return None
    if os.geteuid() != 0:
        return f"locale {name} is missing and only root can generate it"
    language = name.split(".")[0]
    result = subprocess.run(["localedef", "-i", language, "-f", charmap, name], capture_output=True, text=True)
    # localedef reports warnings with exit status 1 even when it wrote the locale.
    if name.lower().replace("-", "") not in installed_locales():
        return f"localedef could not generate {name}: {result.stderr.strip()}"
    return None


class CodeSetTest(DesktopCase):
    LOCALE = None  # each test starts its desktop once its locale is there

    def exchange_in(self, locale, charmap, codec):
        missing = ensure_locale(locale, charmap)
        if missing:
            self.skipTest(missing)
        self.start_desktop(locale)
        server = Server.start(self.desktop)
        port = server.listen()
        peer = self.peer(port)
        client = Client.start(self.desktop)
        client.connect_to(port)
        server.wait_clients(["Client Socket1", "Client Socket2"])

        # Entered in the client, shown by the server. Chinese goes in by the clipboard: xdotool types
        # characters missing from the keymap by remapping a key, which races the program's reading.
        client.paste_into(Client.SEND_BOX, "你好，世界")
        client.window.key("Return")
        server.wait_log(["收到信息：你好，世界"])

        # Pasted into the server, sent to both clients.
        server.paste_into(Server.SEND_BOX, "服务器说：再见")
        server.click(Server.SEND)
        peer.receive_exactly("服务器说：再见".encode(codec))
        client.wait_log(["服务器说：再见"])

        peer.send("客户机问好".encode(codec))
        server.wait_log(["收到信息：你好，世界", "发送信息：服务器说：再见", "收到信息：客户机问好"])

        # The client's own bytes, at a peer standing in for the server.
        listener = Listener()
        self.addCleanup(listener.close)
        client.click(Client.DISCONNECT)
        client.wait_status("已断开和服务器的连接！")
        client.connect_to(listener.port)
        other_end = listener.accept()
        self.addCleanup(other_end.close)
        client.click(Client.SEND)
        other_end.receive_exactly("你好，世界".encode(codec))
        other_end.send("监听者回话".encode(codec))
        client.wait_log(["服务器说：再见", "监听者回话"])
        self.assertEqual(listening_port(server.program.process.pid), port)

    def test_gb2312(self):
        self.exchange_in(*LOCALES[0])

    def test_utf8(self):
        self.exchange_in(*LOCALES[1])


if __name__ == "__main__":
    main()
