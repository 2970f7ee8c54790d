#!/usr/bin/env bash
# Takes pictures of both programs' windows and dialogs on a virtual screen, for comparing them with
# their layout tables. Usage: scripts/screenshots.sh [server] [client]   (both when none is named)
# The pictures go to build/screenshots/.
set -euo pipefail
cd "$(dirname "$0")/.."

# LINECHAT_BUILD names a build folder that already holds both programs; by default they are built.
if [ -z "${LINECHAT_ON_XVFB:-}" ]; then
    scripts/install-deps.sh
    if [ -z "${LINECHAT_BUILD:-}" ]; then
        export LINECHAT_BUILD=build/release
        cmake -S . -B "$LINECHAT_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
        cmake --build "$LINECHAT_BUILD" --target server client
    fi
    LINECHAT_ON_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

out=build/screenshots
mkdir -p "$out"
program_pid=
# The port the server listens on for its picture with clients.
SCREENSHOT_PORT=${SCREENSHOT_PORT:-47123}

# Waits (at most 10 s) for a window with the given title and prints its id.
wait_window() {
    local id
    for _ in $(seq 100); do
        if id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1) && [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    echo "no window \"$1\" appeared" >&2
    return 1
}

start() {
    "$LINECHAT_BUILD/$1/$1" &
    program_pid=$!
}

stop() {
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
}

# Clicks at a point given relative to a window's top left corner.
click_in() {
    eval "$(xdotool getwindowgeometry --shell "$1")"
    xdotool mousemove $((X + $2)) $((Y + $3)) click 1
}

grab() {
    sleep 0.5 # lets the window finish painting
    import -window root "$out/$1.png"
    echo "$out/$1.png"
}

server() {
    start server
    local form1 form2
    form1=$(wait_window "Server应用程序")
    grab server-window
    click_in "$form1" 30 40 # "Listen" on the tool bar, below the menu bar
    form2=$(wait_window "设置端口号")
    grab server-dialog
    # Listens, then two clients connect and one of them sends a line.
    xdotool type --window "$form2" "$SCREENSHOT_PORT"
    click_in "$form2" 146 116 # "OK"
    sleep 0.5
    (sleep 3) | ncat 127.0.0.1 "$SCREENSHOT_PORT" &
    (printf 'hello 你好'; sleep 3) | ncat 127.0.0.1 "$SCREENSHOT_PORT" &
    sleep 0.5
    grab server-clients
    stop
    wait
}

client() {
    start client
    local form1
    form1=$(wait_window "客户端应用程序")
    grab client-window
    click_in "$form1" 30 40 # "Connect" on the tool bar, below the menu bar
    local form2
    form2=$(wait_window "设置端口")
    grab client-dialog
    # Connects to a stand-in server that sends two texts, then sends one line back.
    (sleep 1; printf '你好，client'; sleep 0.3; printf 'second text'; sleep 3) |
        ncat -l 127.0.0.1 "$SCREENSHOT_PORT" >/dev/null &
    sleep 0.3
    xdotool type --window "$form2" "127.0.0.1"
    xdotool key --window "$form2" Tab
    xdotool type --window "$form2" "$SCREENSHOT_PORT"
    click_in "$form2" 156 138 # "OK"
    click_in "$form1" 460 170 # into the send box
    xdotool type "hello"
    xdotool key Return
    sleep 1
    grab client-connected
    stop
    wait
}

programs=("$@")
if ((${#programs[@]} == 0)); then programs=(server client); fi
for program in "${programs[@]}"; do
    if declare -F "$program" >/dev/null; then "$program"; else echo "no pictures for \"$program\"" >&2; fi
done
