#!/usr/bin/env bash
# Builds in Release and runs every benchmark figure five times, each run a process of its own and
# each figure beside its baseline; prints one table of medians with their spreads. Arguments go to
# the driver (--no-ncat skips the ncat baseline, --repeat N runs N times). BUILD_DIR overrides
# where it builds (default build/bench).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${BUILD_DIR:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target linechat_bench linechat_winwatch server client >/dev/null

# The start-up figure needs a real X server: a private Xvfb. Memory per connection is stated for a
# UTF-8 locale.
repeat=(--repeat 5)
[[ " $* " == *" --repeat "* ]] && repeat=()
LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen bench/with-xvfb.sh "$build/bench/linechat_bench" "${repeat[@]}" "$@"
