#!/usr/bin/env bash
# Runs a benchmark command with a private X server for the start-up figure (B7): Xvfb chooses a
# free display number itself and tells it through -displayfd, and the command gets
# "--display :N" after its own arguments. The X server ends with the command, whose exit status
# this returns. Usage: with-xvfb.sh COMMAND [ARGUMENTS...]
set -euo pipefail
work=$(mktemp -d)
xvfb=
cleanup() {
    if [ -n "$xvfb" ]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
# The number comes once the server takes connections; end of file means it died first.
if ! read -r -t 30 number <"$work/display"; then
    echo "Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
status=0
"$@" --display ":$number" || status=$?
exit "$status"
