#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what lands there: both programs under their
# installed names, built with Debian's hardening, their manual pages in English and in Chinese,
# icons, desktop entries that name them in Chinese and English and AppStream entries that software
# centres accept, and the package's copyright, which carries the licence of LICENSE, and changelog.
# Usage: test_install.sh BUILD_DIR PREFIX
set -euo pipefail
build=$1 prefix=$2
source_dir=$(cd "$(dirname "$0")/../../.." && pwd)

rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for file in share/doc/linechat/copyright share/doc/linechat/changelog.gz; do
    [ -f "$prefix/$file" ] || fail "no $file"
done

# The copyright file's licence is LICENSE's, whole: its License paragraph's lines, unindented and
# with " ." read as a blank line, are LICENSE from the licence terms on.
copyright=$prefix/share/doc/linechat/copyright
grep -qx 'License: Expat' "$copyright" || fail "the copyright file names no MIT (Expat) licence"
terms=$(sed -n '/^Permission is hereby granted/,$p' "$source_dir/LICENSE")
stated=$(sed -n '/^ Permission is hereby granted/,/^[^ ]/p' "$copyright" | sed -n '/^ /p' | sed 's/^ //; s/^\.$//')
[ -n "$terms" ] && [ "$stated" = "$terms" ] || fail "the copyright file does not state LICENSE's terms"

# Hardening as Debian builds packages, read from the programs themselves: relocations read-only
# and bound at start-up, a position-independent program, the stack protector, fortified calls.
hardening_gaps() {
    local headers dynamic symbols
    headers=$(readelf -hlW "$1") dynamic=$(readelf -dW "$1") symbols=$(readelf --dyn-syms -W "$1")
    grep -q GNU_RELRO <<<"$headers" || echo "no read-only relocations"
    grep -qE '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' <<<"$dynamic" || echo "no binding at start-up"
    grep -qE 'Type: +DYN' <<<"$headers" || echo "not position-independent"
    grep -q ' __stack_chk_fail@' <<<"$symbols" || echo "no stack protector"
    grep -E ' __[a-z]+_chk@' <<<"$symbols" | grep -qv ' __stack_chk_fail@' || echo "no fortified C library calls"
}

# A manual page must format without a warning and name the command in its NAME section, its
# description matching the pattern given (a Chinese page describes in Chinese).
check_page() {
    local page=$1 command=$2 description=${3:-}
    if [ ! -f "$page" ]; then
        fail "no manual page $page"
        return
    fi
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$page formats with warnings: $warnings"
    LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null | grep -qE "^ *$command +- $description" ||
        fail "$page has no NAME line for $command"
}

for program in server client; do
    command=linechat-$program
    [ -x "$prefix/bin/$command" ] || fail "$program is not installed as $command"
    [ ! -e "$prefix/bin/$program" ] || fail "a bare $program is installed"
    if [ -x "$prefix/bin/$command" ] && [ "${LINECHAT_HARDENED:-1}" = 1 ]; then
        gaps=$(hardening_gaps "$prefix/bin/$command")
        [ -z "$gaps" ] || fail "$command lacks hardening: $(tr '\n' ';' <<<"$gaps")"
    fi
    metainfo=$prefix/share/metainfo/io.github.linechat.$program.metainfo.xml
    [ -f "$metainfo" ] || fail "no AppStream entry $metainfo"
    check_page "$prefix/share/man/man1/$command.1.gz" "$command"
    # man itself picks the Chinese page under a Chinese locale, in either code set.
    page=$prefix/share/man/zh_CN/man1/$command.1.gz
    check_page "$page" "$command" '.*[^ -~]'
    for locale in zh_CN.UTF-8 zh_CN.GB18030; do
        found=$(LC_ALL=$locale MANPATH=$prefix/share/man man -w "$command" 2>/dev/null || true)
        [ "$found" = "$page" ] || fail "man under $locale finds ${found:-nothing} for $command, not $page"
    done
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

# Software centres' own check of the AppStream entries, with the menu entries and icons they name.
appstreamcli validate-tree --no-net --pedantic "$prefix" || fail "the AppStream entries do not validate"

if ((failures)); then
    echo "$failures failed"
    exit 1
fi
echo "installed into $prefix"
