#!/usr/bin/env bash
# Builds in Release and runs every benchmark figure once, each beside its baseline; prints one
# table. Arguments go to the driver (--no-ncat skips the ncat baseline). BUILD_DIR overrides
# where it builds (default build/bench).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${BUILD_DIR:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target linechat_bench linechat_winwatch server client >/dev/null

# The start-up figure needs a real X server; a private Xvfb on a free display number.
display=""
for number in $(seq 90 130); do
    if [ ! -e "/tmp/.X11-unix/X$number" ] && [ ! -e "/tmp/.X$number-lock" ]; then
        display=":$number"
        break
    fi
done
[ -n "$display" ] || { echo "no free X display number" >&2; exit 1; }
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
    xdpyinfo -display "$display" >/dev/null 2>&1 && break
    sleep 0.1
done

# Memory per connection is stated for a UTF-8 locale.
LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen "$build/bench/linechat_bench" --display "$display" "$@"
