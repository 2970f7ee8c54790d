#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what lands there: both programs under their
# installed names, their manual pages, icons and desktop entries that name them in Chinese and
# English, and the package's copyright and changelog.
# Usage: test_install.sh BUILD_DIR PREFIX
set -euo pipefail
build=$1 prefix=$2

rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for file in share/doc/linechat/copyright share/doc/linechat/changelog.gz; do
    [ -f "$prefix/$file" ] || fail "no $file"
done
for program in server client; do
    command=linechat-$program
    [ -x "$prefix/bin/$command" ] || fail "$program is not installed as $command"
    [ ! -e "$prefix/bin/$program" ] || fail "a bare $program is installed"
    page=$prefix/share/man/man1/$command.1.gz
    if [ -f "$page" ]; then
        # The page must format without a warning and name the command in its NAME section.
        warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
        [ -z "$warnings" ] || fail "$page formats with warnings: $warnings"
        LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null | grep -qE "^ *$command +- " ||
            fail "$page has no NAME line for $command"
    else
        fail "no manual page $page"
    fi
    entry=$prefix/share/applications/linechat-$program.desktop
    icon=$prefix/share/icons/hicolor/scalable/apps/linechat-$program.svg
    [ -f "$icon" ] || fail "no icon $icon"
    if [ ! -f "$entry" ]; then
        fail "no desktop entry $entry"
        continue
    fi
    desktop-file-validate "$entry" || fail "$entry does not validate"
    grep -qx "Exec=$command" "$entry" || fail "$entry does not start $command"
    grep -qx "Icon=linechat-$program" "$entry" || fail "$entry does not name its icon"
    grep -q '^Name=LineChat ' "$entry" || fail "$entry has no English name"
    grep -q '^Name\[zh_CN\]=.*应用程序$' "$entry" || fail "$entry has no Chinese name"
    grep -qx 'Name\[zh_CN\]=以GBK编码启动' "$entry" || fail "$entry has no action that starts in GBK"
    grep -qx "Exec=env LC_ALL=zh_CN.GBK $command" "$entry" || fail "$entry's GBK action does not start $command"
done

if ((failures)); then
    echo "$failures failed"
    exit 1
fi
echo "installed into $prefix"
