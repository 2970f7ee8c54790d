#!/usr/bin/env bash
# Starts the server and the client and places their windows side by side, each frame whole on the
# screen, so that neither hides the other. Each program on its own opens centred on the screen,
# where the second one started covers the first; only this script, which starts both, moves them.
# Usage: side-by-side.sh SERVER_COMMAND CLIENT_COMMAND
# Waits for both programs to end.
set -euo pipefail
server=$1 client=$2

# Room between the two frames, in pixels.
gap=16
# How long a program may take to show its window, in seconds.
show_timeout=30

# The id of the program's shown window, once the window manager has mapped it.
window_of() {
    timeout "$show_timeout" xdotool search --sync --onlyvisible --pid "$1" | head -n 1
}

# The frame the window manager drew around a window: left right top bottom.
frame_of() {
    xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ','
}

# The client area's size: width height.
size_of() {
    eval "$(xdotool getwindowgeometry --shell "$1")"
    echo "$WIDTH $HEIGHT"
}

# The part of the screen that panels leave to windows: x y width height.
work_area() {
    local area
    area=$(xprop -root _NET_WORKAREA 2>/dev/null | sed -n 's/.*= *//p' | tr -d ',' | cut -d' ' -f1-4)
    if [ -n "$area" ]; then echo "$area"; else echo "0 0 $(xdotool getdisplaygeometry)"; fi
}

# Moves a window's frame, whatever gravity the program asked for: its outer corner goes to x y.
move_frame() {
    wmctrl -i -r "$1" -e "1,$2,$3,-1,-1"
}

"$server" &
server_pid=$!
"$client" &
client_pid=$!

if server_window=$(window_of "$server_pid") && client_window=$(window_of "$client_pid") &&
    [ -n "$server_window" ] && [ -n "$client_window" ]; then
    read -r sl sr st sb <<<"$(frame_of "$server_window")"
    read -r cl cr ct cb <<<"$(frame_of "$client_window")"
    read -r sw sh <<<"$(size_of "$server_window")"
    read -r cw ch <<<"$(size_of "$client_window")"
    read -r ax ay aw ah <<<"$(work_area)"
    server_width=$((sl + sw + sr)) server_height=$((st + sh + sb))
    client_width=$((cl + cw + cr)) client_height=$((ct + ch + cb))
    both=$((server_width + gap + client_width))
    if ((both <= aw)); then
        server_x=$((ax + (aw - both) / 2))
        client_x=$((server_x + server_width + gap))
    else
        # Too narrow for both: the client overlaps the server's right part, and both captions show.
        server_x=$ax
        client_x=$((ax + aw - client_width))
    fi
    move_frame "$server_window" "$server_x" $((ay + (ah - server_height) / 2))
    move_frame "$client_window" "$client_x" $((ay + (ah - client_height) / 2))
else
    echo "side-by-side: a window did not show; leaving both where they are" >&2
fi
wait
