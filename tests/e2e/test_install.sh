#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what lands there: both programs, their icons
# and desktop entries that name them in Chinese and English.
# Usage: test_install.sh BUILD_DIR PREFIX
set -euo pipefail
build=$1 prefix=$2

rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for program in server client; do
    [ -x "$prefix/bin/$program" ] || fail "$program is not installed as a program"
    entry=$prefix/share/applications/linechat-$program.desktop
    icon=$prefix/share/icons/hicolor/scalable/apps/linechat-$program.svg
    [ -f "$icon" ] || fail "no icon $icon"
    if [ ! -f "$entry" ]; then
        fail "no desktop entry $entry"
        continue
    fi
    desktop-file-validate "$entry" || fail "$entry does not validate"
    grep -qx "Exec=$program" "$entry" || fail "$entry does not start $program"
    grep -qx "Icon=linechat-$program" "$entry" || fail "$entry does not name its icon"
    grep -q '^Name=LineChat ' "$entry" || fail "$entry has no English name"
    grep -q '^Name\[zh_CN\]=.*应用程序$' "$entry" || fail "$entry has no Chinese name"
done

if ((failures)); then
    echo "$failures failed"
    exit 1
fi
echo "installed into $prefix"
