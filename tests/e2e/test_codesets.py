"""Chinese text between the two programs and plain peers, under each locale a Chinese desktop may
name: GB2312, GBK, GB18030 and UTF-8.

Each program sends the bytes of its locale's code set; a peer that speaks the same code set checks
them byte for byte, and the other program shows them as they were typed. In the three GB locales a
Windows peer's code page 936 text, and any GB18030 character, shows whole, and what the user types
outside the locale's code set goes in GB18030. A missing locale is a failure: the install step
generates all four.
Usage: test_codesets.py BIN_DIR
"""

import subprocess

from e2ecase import DesktopCase, main
from peers import Listener, listening_port
from windows import Client, Server

# 朱镕基 喆 堃: two characters of GB2312 and three that only GBK has, as code page 936 writes them,
# and U+20000, which only GB18030's four-byte form has.
PEER_TEXT = "朱镕基 喆 堃 𠀀"
# Typed by the user: "镕" lies outside GB2312.
TYPED_OUTSIDE = "朱镕基"

# (locale, the codec of a peer that speaks its code set, the codec the programs send typed text in)
LOCALES = {
    "GB2312": ("zh_CN.GB2312", "gb2312", "gb18030"),
    "GBK": ("zh_CN.GBK", "gbk", "gb18030"),
    "GB18030": ("zh_CN.GB18030", "gb18030", "gb18030"),
    "UTF-8": ("zh_CN.UTF-8", "utf-8", "utf-8"),
}


def installed_locales():
    out = subprocess.run(["locale", "-a"], capture_output=True, text=True, check=True).stdout
    return {name.lower().replace("-", "") for name in out.split()}


class CodeSetTest(DesktopCase):
    LOCALE = None  # each test starts its desktop in its own locale

    def exchange_in(self, code_set):
        locale, codec, typed_codec = LOCALES[code_set]
        self.assertIn(locale.lower().replace("-", ""), installed_locales(),
                      f"locale {locale} is missing: scripts/install-deps.sh generates it")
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
        log = ["收到信息：你好，世界", "发送信息：服务器说：再见", "收到信息：客户机问好"]
        server.wait_log(log)
        # A GB peer writes as Windows does in code page 936, and GB18030 beyond it.
        peer_bytes = PEER_TEXT.encode("utf-8" if codec == "utf-8" else "gb18030")
        peer.send(peer_bytes)
        server.wait_log(log + ["收到信息：" + PEER_TEXT])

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
        client.paste_into(Client.SEND_BOX, TYPED_OUTSIDE)
        client.window.key("Return")
        other_end.receive_exactly(TYPED_OUTSIDE.encode(typed_codec))
        other_end.send("监听者回话".encode(codec) + peer_bytes)
        client.wait_log(["服务器说：再见", "监听者回话" + PEER_TEXT])
        self.assertEqual(listening_port(server.program.process.pid), port)

    def test_gb2312(self):
        self.exchange_in("GB2312")

    def test_gbk(self):
        self.exchange_in("GBK")

    def test_gb18030(self):
        self.exchange_in("GB18030")

    def test_utf8(self):
        self.exchange_in("UTF-8")


if __name__ == "__main__":
    main()
