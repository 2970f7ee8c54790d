"""Chinese text between the two programs and plain peers, under each locale a Chinese desktop may
name: GB2312, GBK, GB18030 and UTF-8.

Each program sends the bytes of its locale's code set; a peer that speaks the same code set checks
them byte for byte, and the other program shows them as they were typed. In the three GB locales a
Windows peer's code page 936 text, and any GB18030 character, shows whole, and what the user types
outside the locale's code set goes in GB18030. A missing locale is a failure: the install step
generates all four.

Then peers of both kinds at once: on a UTF-8 desktop a UTF-8 peer and a code page 936 peer each
have their text shown and get the server's line in their own code set, and the client talks to a
code page 936 server; the desktop entry's GBK action works where no GBK locale is installed; a code
set the programs cannot convert is told in a box at start-up. Those peers' bytes, and the bytes
they should get, are written by the C library's iconv.
Usage: test_codesets.py BIN_DIR
"""

import pathlib
import shlex
import subprocess
import tempfile

from desktop import START_TIMEOUT, Program
from e2ecase import DesktopCase, main
from peers import Listener, listening_port
from windows import SERVER_TITLE, Client, ProgramWindow, Server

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


def iconv(text, code_set):
    """The bytes of text in code_set as the C library's iconv writes them."""
    return subprocess.run(["iconv", "-f", "UTF-8", "-t", code_set], input=text.encode("utf-8"),
                          capture_output=True, check=True).stdout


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

    def test_windows_colleagues_on_a_utf8_desktop(self):
        self.start_desktop("zh_CN.UTF-8")
        server = Server.start(self.desktop)
        port = server.listen()
        desktop_peer = self.peer(port)
        windows_peer = self.peer(port)
        server.wait_clients(["Client Socket1", "Client Socket2"])
        desktop_peer.send(iconv("我用UTF-8：你好", "UTF-8"))
        server.wait_log(["收到信息：我用UTF-8：你好"])
        windows_peer.send(iconv("我用GBK：欢迎各位同事", "CP936"))
        log = ["收到信息：我用UTF-8：你好", "收到信息：我用GBK：欢迎各位同事"]
        server.wait_log(log)

        server.paste_into(Server.SEND_BOX, "服务器：收到，谢谢")
        server.click(Server.SEND)
        desktop_peer.receive_exactly(iconv("服务器：收到，谢谢", "UTF-8"))
        windows_peer.receive_exactly(iconv("服务器：收到，谢谢", "GB18030"))
        server.wait_log(log + ["发送信息：服务器：收到，谢谢"])

        # The client on the same desktop, to a Windows server.
        client, windows_server = self.connected_client()
        windows_server.send(iconv("欢迎各位同事", "CP936"))
        client.wait_log(["欢迎各位同事"])
        client.paste_into(Client.SEND_BOX, "你好，服务器")
        client.window.key("Return")
        windows_server.receive_exactly(iconv("你好，服务器", "GB18030"))

    def test_gbk_action_without_a_gbk_locale(self):
        """The desktop entry's action, started where no locale is installed at all (LOCPATH points
        at an empty folder): the server still speaks GBK, to a peer that has not spoken too."""
        self.start_desktop("zh_CN.UTF-8")
        entry = pathlib.Path(self.desktop.bin_dir).parent / "share/applications/linechat-server.desktop"
        action = entry.read_text(encoding="utf-8").partition("[Desktop Action gbk]")[2]
        self.assertIn("Name[zh_CN]=以GBK编码启动", action)
        exec_line = next(line for line in action.splitlines() if line.startswith("Exec="))
        no_locales = tempfile.TemporaryDirectory()
        self.addCleanup(no_locales.cleanup)
        path = f"{self.desktop.bin_dir}:{self.desktop.env['PATH']}"
        server = Server.start(self.desktop, argv=shlex.split(exec_line[len("Exec="):]),
                              extra_env={"PATH": path, "LOCPATH": no_locales.name})
        port = server.listen()
        silent = self.peer(port)
        windows_peer = self.peer(port)
        server.wait_clients(["Client Socket1", "Client Socket2"])
        windows_peer.send(iconv("朱镕基 喆 堃", "CP936"))
        server.wait_log(["收到信息：朱镕基 喆 堃"])
        server.paste_into(Server.SEND_BOX, "欢迎")
        server.click(Server.SEND)
        silent.receive_exactly(iconv("欢迎", "GBK"))
        windows_peer.receive_exactly(iconv("欢迎", "GBK"))

    def test_unconvertible_code_set_is_told(self):
        self.start_desktop("zh_CN.UTF-8")
        process = self.desktop.start_program("server", extra_env={"LC_ALL": "zh_CN.FOO"})
        program = Program(self.desktop, "server", process)
        box = self.desktop.wait_window("server", START_TIMEOUT, program)
        ProgramWindow(self.desktop, program, box).wait_box_text("server", "环境变量 LC_ALL=zh_CN.FOO 所指的编码“FOO”本程序无法识别。\n"
                             "文字将按 UTF-8 收发；对方发来 GBK 或 GB18030 文字时，改按对方的编码收发。")
        box.key("Return")
        window = self.desktop.wait_window(SERVER_TITLE, START_TIMEOUT, program)
        server = Server(self.desktop, program, window)
        port = server.listen()
        peer = self.peer(port)
        server.wait_clients(["Client Socket1"])
        server.paste_into(Server.SEND_BOX, "你好")
        server.click(Server.SEND)
        peer.receive_exactly(iconv("你好", "UTF-8"))


if __name__ == "__main__":
    main()
