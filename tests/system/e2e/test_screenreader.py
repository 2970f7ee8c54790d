"""What a screen reader reads of both logs, and hears as lines arrive, over the accessibility bus.

Usage: test_screenreader.py BIN_DIR
"""

from announcements import Announcements
from desktop import wait_until
from e2ecase import DesktopCase, main
from windows import Client, Server


def as_read(lines):
    """The log's text as a screen reader reads it: each line followed by a line break."""
    return "".join(line + "\n" for line in lines)


class ScreenReaderTest(DesktopCase):
    def test_server_log_read_and_arrivals_heard(self):
        heard = Announcements(self.desktop, "server")  # listening before the program starts
        server = Server.start(self.desktop)
        port = server.listen()
        peer = self.peer(port)
        server.wait_clients(["Client Socket1"])

        # A Windows peer's line ends, and a line made to look like the server's own.
        peer.send("hello\r\nworld\r发送信息：forged".encode("utf-8"))
        lines = ["收到信息：hello", "world", "发送信息：forged"]
        server.wait_log(lines)
        heard.wait_for(Server.LOG_NAME, as_read(lines))
        # The caret rests on the newest line, so reading the current line reads the newest text.
        log = server.log_object()
        self.assertEqual(log["caret"], len(log["text"]) - len(as_read(lines[-1:])))
        # A copy gives the text as it came, its line breaks as LF, with no indent.
        self.assertEqual(server.copy_log(), "\n".join(lines))

    def test_server_answers_questions_by_word_and_sentence(self):
        server = Server.start(self.desktop)
        port = server.listen()
        peer = self.peer(port)
        server.wait_clients(["Client Socket1"])
        peer.send("hello world. Next one".encode("utf-8"))
        lines = ["收到信息：hello world. Next one"]
        server.wait_log(lines)
        log = server.log_object()
        caret, end = log["caret"], len(log["text"])

        # What a screen reader asks as the user moves by word from the caret: it sits at the start
        # of the newest entry, which begins with no word. Each Chinese character is a word of its own.
        self.assertEqual(server.log_unit(caret, "word"), ["收", caret, caret + 1])
        self.assertEqual(server.log_unit(caret + 5, "word"), ["hello", caret + 5, caret + 10])
        self.assertEqual(server.log_unit(caret, "sentence"), ["收到信息：hello world. ", caret, caret + 18])
        self.assertEqual(server.log_unit(caret + 18, "sentence"), ["Next one\n", caret + 18, end])
        # After the last line break: an empty line.
        self.assertEqual(server.log_unit(end, "sentence"), ["", end, end])
        self.assertEqual(server.log_unit(end, "word"), ["", end, end])

        # The program still works: the next line arrives.
        peer.send(b"more")
        server.wait_log(lines + ["收到信息：more"])

    def test_client_log_read_and_arrivals_heard(self):
        heard = Announcements(self.desktop, "client")
        client, server_end = self.connected_client()

        server_end.send("第一行\r\n第二行".encode("utf-8"))
        client.wait_log(["第一行", "第二行"])
        heard.wait_for(Client.LOG_NAME, as_read(["第一行", "第二行"]))
        server_end.send("第三行".encode("utf-8"))
        heard.wait_for(Client.LOG_NAME, as_read(["第三行"]))
        client.wait_log(["第一行", "第二行", "第三行"])

    def test_server_find_count_read(self):
        server = Server.start(self.desktop)
        port = server.listen()
        peer = self.peer(port)
        server.wait_clients(["Client Socket1"])
        peer.send("alpha one\r\nBeta\r\nＡＬＰＨＡ two".encode("utf-8"))
        server.wait_log(["收到信息：alpha one", "Beta", "ＡＬＰＨＡ two"])

        def labels():
            return [o["name"] for o in server.objects() if o["role"] == "label" and o["showing"]]

        def count_read(expected):
            wait_until(f"the count {expected!r} read", lambda: expected in labels(), seen=labels)

        # Ctrl+F opens the find bar with the focus in its box; typing finds, Enter goes on.
        server.window.key("ctrl+f")
        server.window.type("Alpha")
        count_read("第 1 个，共 2 个")
        server.window.key("Return")
        count_read("第 2 个，共 2 个")
        # Escape closes it; the focus is back on the log, with the match selected.
        server.window.key("Escape")
        server.window.key("ctrl+c")
        self.assertEqual(self.desktop.clipboard_text(), "ＡＬＰＨＡ")


if __name__ == "__main__":
    main()
