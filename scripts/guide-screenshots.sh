#!/usr/bin/env bash
# Makes the pictures of the user guides in README.md and docs/使用说明.md: both windows and both
# dialogs in the frames a window manager (openbox) gives them, taken from the installed programs on
# a private X server while a line passes each way. They go to docs/images/.
# LINECHAT_BUILD names a build folder to use; by default build/release is built.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${LINECHAT_BUILD:-build/release}
if [ -z "${LINECHAT_BUILD:-}" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$build" --target server client
fi
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

PYTHONPATH=tests/system/e2e /usr/bin/python3 - "$prefix/bin" docs/images <<'PY'
import sys

from desktop import Desktop
from windows import CONNECT_DIALOG_TITLE, Client, Server

bin_dir, out = sys.argv[1], sys.argv[2]
with Desktop(bin_dir, size="1400x900") as desktop:
    server = Server.start(desktop, place=(20, 20))
    dialog = server.open_port_dialog_from_menu()
    dialog.type("6000")
    dialog.screenshot(f"{out}/server-port-dialog.png", frame=True)
    dialog.click(*Server.DIALOG_OK)
    dialog.wait_hidden()

    client = Client.start(desktop, place=(600, 20))
    client.click(Client.CONNECT)
    dialog = desktop.wait_window(CONNECT_DIALOG_TITLE)
    dialog.click(*Client.DIALOG_HOST)
    dialog.type("127.0.0.1")
    dialog.key("Tab")
    dialog.type("6000")
    dialog.screenshot(f"{out}/client-connect-dialog.png", frame=True)
    dialog.click(*Client.DIALOG_OK)
    dialog.wait_hidden()
    client.wait_status("和服务器已经建立连接！")

    client.paste_into(Client.SEND_BOX, "你好，我是客户端 hello")
    client.window.key("Return")
    server.wait_log(["收到信息：你好，我是客户端 hello"])
    server.paste_into(Server.SEND_BOX, "欢迎！welcome")
    server.click(Server.SEND)
    client.wait_log(["欢迎！welcome"])
    server.wait_status("向客户机发送信息")
    # The logs were selected to be read back; a click below their text drops the selections,
    # and a click on the send box puts the focus where a user has it.
    client.click((Client.LOG[0], Client.LOG[1] + 100))
    server.click((Server.LOG[0], Server.LOG[1] + 60))
    client.click(Client.SEND_BOX)
    server.click(Server.SEND_BOX)
    server.window.screenshot(f"{out}/server-window.png", frame=True)
    client.window.screenshot(f"{out}/client-window.png", frame=True)
print(f"pictures in {out}")
PY
