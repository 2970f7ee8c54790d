"""Both programs on one X screen, worked with the keyboard and the mouse only.

Usage: test_exchange.py BIN_DIR   (BIN_DIR holds the installed `server` and `client`)
"""

import socket

from desktop import wait_until
from e2ecase import DesktopCase, main
from peers import listening_port
from windows import Client, Server

class ExchangeTest(DesktopCase):
    def test_windows_open_at_their_sizes_and_start_empty(self):
        server = Server.start(self.desktop)
        client = Client.start(self.desktop)
        # The menu bar sits above the client area; both programs draw it alike.
        self.assertEqual(server.window.size()[0], 532)
        self.assertEqual(client.window.size()[0], 616)
        self.assertEqual(server.menu_height, client.menu_height)
        self.assertTrue(10 <= server.menu_height <= 40, server.menu_height)
        self.assertEqual(server.clients(), [])
        self.assertEqual(server.status_text(), "")
        self.assertEqual(client.status_text(), "")
        self.assertTrue(client.button_enabled("Connect"))
        self.assertFalse(client.button_enabled("Disconnect"))
        self.assertFalse(client.button_enabled("SendMeg"))

    def test_lines_both_ways_with_two_clients_and_one_leaving(self):
        self.exchange_with_two_clients_and_one_leaving("127.0.0.1")

    def test_lines_both_ways_over_ipv6(self):
        # A machine without an IPv6 loopback cannot run this; that is a failure, never a skip.
        try:
            socket.create_server(("::1", 0), family=socket.AF_INET6).close()
        except OSError as error:
            self.fail(f"no IPv6 loopback address ::1 here: {error}")
        # The server listens on both families; the host entry takes an IPv6 address as it is.
        self.exchange_with_two_clients_and_one_leaving("::1")

    def exchange_with_two_clients_and_one_leaving(self, host):
        server = Server.start(self.desktop)
        dialog = server.open_port_dialog_from_menu()
        self.assertEqual(dialog.size(), Server.DIALOG_SIZE)
        dialog.type("0")
        dialog.click(*Server.DIALOG_OK)
        dialog.wait_hidden()
        port = wait_until("the listener", lambda: listening_port(server.program.process.pid))
        # With port 0 the status line tells which port the system chose.
        server.wait_status(f"已经设置好端口!  端口号为 {port}")

        client = Client.start(self.desktop)
        client.connect_to(port, host)
        server.wait_clients(["Client Socket1"])
        server.wait_status("一个Client和Server相连!")
        self.assertFalse(client.button_enabled("Connect"))
        self.assertTrue(client.button_enabled("SendMeg"))

        client.type_into(Client.SEND_BOX, "hello")
        client.window.key("Return")
        client.wait_status("正在向服务器发送数据！")
        server.wait_log(["收到信息：hello"])
        server.wait_status("接收到client的文本")

        peer = self.peer(port, host)
        server.wait_clients(["Client Socket1", "Client Socket2"])
        server.type_into(Server.SEND_BOX, "hi both")
        server.click(Server.SEND)
        peer.receive_exactly(b"hi both")
        client.wait_log(["hi both"])
        server.wait_status("向客户机发送信息")

        peer.send(b"from the peer")
        server.wait_log(["收到信息：hello", "发送信息：hi both", "收到信息：from the peer"])

        # The line the send button takes is the last one of the send box, again.
        client.click(Client.SEND)
        client.wait_status("正在向服务器发送信息！")
        server.wait_log(["收到信息：hello", "发送信息：hi both", "收到信息：from the peer", "收到信息：hello"])

        client.click(Client.DISCONNECT)
        client.wait_status("已断开和服务器的连接！")
        self.assertTrue(client.button_enabled("Connect"))
        self.assertFalse(client.button_enabled("Disconnect"))
        # The first entry goes, whichever client left.
        server.wait_clients(["Client Socket2"])
        server.wait_status("一个client断开连接！")

        client.connect_to(port, host)
        server.wait_clients(["Client Socket2", "Client Socket3"])

    def test_exit_commands_end_both_programs(self):
        server = Server.start(self.desktop)
        port = server.listen()
        client = Client.start(self.desktop)
        client.connect_to(port)
        peer = self.peer(port)
        server.wait_clients(["Client Socket1", "Client Socket2"])

        # "Exit" while connected does nothing. The input is handled in order, so once the later
        # "Disconnect" shows, both "Exit"s have been handled without ending the program.
        client.click(Client.EXIT)
        client.window.key("alt+f", "Up", "Return")
        client.click(Client.DISCONNECT)
        client.wait_status("已断开和服务器的连接！")
        self.assertTrue(client.program.running())
        server.wait_clients(["Client Socket2"])
        # "Exit" from the menu: "files(&F)", then up to its last entry.
        client.window.key("alt+f", "Up", "Return")
        self.assertEqual(client.program.wait_exit(), 0)

        # "Exit(&E)" from the server's menu closes the remaining connection.
        server.window.key("alt+f")
        server.window.key("e")
        peer.wait_closed()
        self.assertEqual(server.program.wait_exit(), 0)

    def test_exit_button_of_the_server_closes_its_clients(self):
        server = Server.start(self.desktop)
        port = server.listen()
        client = Client.start(self.desktop)
        client.connect_to(port)
        server.wait_clients(["Client Socket1"])
        server.click(Server.EXIT)
        client.wait_status("已断开和服务器的连接！")
        self.assertTrue(client.button_enabled("Connect"))
        self.assertEqual(server.program.wait_exit(), 0)
        client.click(Client.EXIT)
        self.assertEqual(client.program.wait_exit(), 0)

    def test_close_control_ends_each_program_while_connected(self):
        server = Server.start(self.desktop)
        port = server.listen()
        client = Client.start(self.desktop)
        client.connect_to(port)
        peer = self.peer(port)
        server.wait_clients(["Client Socket1", "Client Socket2"])

        client.window.close_control()
        self.assertEqual(client.program.wait_exit(), 0)
        server.wait_clients(["Client Socket2"])
        server.wait_status("一个client断开连接！")

        server.window.close_control()
        peer.wait_closed()
        self.assertEqual(server.program.wait_exit(), 0)

    def test_port_dialog_keeps_its_text_and_cancel_empties_it(self):
        server = Server.start(self.desktop)
        port = server.listen("0")
        dialog = server.open_port_dialog_from_menu()
        # Confirming the same text again only rewrites the status line.
        dialog.click(*Server.DIALOG_OK)
        dialog.wait_hidden()
        server.wait_status(f"已经设置好端口!  端口号为 {port}")
        self.assertEqual(listening_port(server.program.process.pid), port)

        dialog = server.open_port_dialog_from_menu()
        dialog.click(*Server.DIALOG_CANCEL)
        dialog.wait_hidden()
        dialog = server.open_port_dialog_from_menu()
        dialog.click(*Server.DIALOG_OK)
        # An empty entry is refused with a plain box; the dialog stays.
        box = self.desktop.wait_window("server")
        server.wait_box_text("server", "端口号和不能为空！")
        box.key("Return")
        box.wait_hidden()
        self.assertTrue(dialog.is_visible())


if __name__ == "__main__":
    main()
