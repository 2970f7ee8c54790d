#!/usr/bin/env bash
# Builds the Debian package from a build folder, checks it with lintian and checks what it declares
# and holds, installs it on this machine the way a user would (dpkg, then apt-get to bring in what
# is missing), starts the installed programs on a private X server and has them talk; removes the
# package at the end. Installing needs root: as another user it goes through sudo, as the install
# step of the test command does. Usage: test_package.sh BUILD_DIR
# It never skips: whatever keeps it from running fails it.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)

as_root=()
if [ "$(id -u)" != 0 ]; then as_root=(sudo); fi

# A package left installed by an earlier run that was killed before its clean-up (ctest kills a
# test that runs out of time without a signal it can trap) goes first, so that this run installs
# and checks its own package.
if dpkg-query -W -f='${Status}' linechat 2>/dev/null | grep -q "installed"; then
    echo "removing the linechat package an earlier run left installed: $(dpkg-query -W linechat)"
    "${as_root[@]}" dpkg --purge linechat || { echo "FAIL: could not remove the installed linechat package"; exit 1; }
fi

work=$(mktemp -d)
installed=
cleanup() {
    if [ -n "$installed" ]; then
        "${as_root[@]}" dpkg -r linechat >/dev/null || echo "could not remove the package again"
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

(cd "$build" && timeout 600 cpack -G DEB -B "$work" >"$work/cpack.log") || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/linechat_*.deb)
echo "built $(basename "$deb")"

# Debian's own checks: not one error or warning (informational and pedantic tags are only shown),
# and not one tag of missing hardening at any level.
status=0
lintian --info --pedantic -I -E --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 || status=$?
cat "$work/lintian.log"
if ((status != 0)); then
    if grep -qE '^[EW]: ' "$work/lintian.log"; then
        fail "lintian reports errors or warnings"
    else
        fail "lintian could not check the package (exit status $status)"
    fi
fi
if [ "${LINECHAT_HARDENED:-1}" = 1 ] && grep -qE '^[EWIPX]: linechat[^:]*: hardening-' "$work/lintian.log"; then
    fail "lintian finds the programs' hardening missing"
fi

# Software centres' own check of the package's AppStream entries, with the menu entries and icons
# they name.
mkdir "$work/root"
dpkg-deb -x "$deb" "$work/root"
appstreamcli validate-tree --no-net --pedantic "$work/root" || fail "the AppStream entries do not validate"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for package in libqt6core6 libqt6gui6 libqt6widgets6 fonts-arphic-ukai fonts-arphic-uming fonts-dejavu-core \
    libqt6svg6 qt6-translations-l10n; do
    grep -qE "(^|, )$package( |,|$)" <<<"$depends" || fail "the package does not depend on $package"
done
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for file in ./usr/bin/linechat-server ./usr/bin/linechat-client \
    ./usr/share/man/man1/linechat-server.1.gz ./usr/share/man/man1/linechat-client.1.gz \
    ./usr/share/man/zh_CN/man1/linechat-server.1.gz ./usr/share/man/zh_CN/man1/linechat-client.1.gz \
    ./usr/share/doc/linechat/copyright ./usr/share/doc/linechat/changelog.gz \
    ./usr/share/applications/linechat-server.desktop ./usr/share/applications/linechat-client.desktop \
    ./usr/share/icons/hicolor/scalable/apps/linechat-server.svg \
    ./usr/share/icons/hicolor/scalable/apps/linechat-client.svg \
    ./usr/share/metainfo/io.github.linechat.server.metainfo.xml \
    ./usr/share/metainfo/io.github.linechat.client.metainfo.xml; do
    grep -qx "$file" <<<"$contents" || fail "the package lacks $file"
done

# dpkg leaves missing dependencies unconfigured; apt-get then fetches them and finishes.
installed=yes
"${as_root[@]}" dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || echo "dpkg left dependencies to apt-get"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive timeout 600 apt-get -f install -y -q >"$work/apt.log" 2>&1 || {
    cat "$work/dpkg.log" "$work/apt.log"
    fail "apt-get could not complete the installation"
}
dpkg-query -W -f='${Status}' linechat | grep -q "install ok installed" || fail "linechat is not installed"

if ((failures == 0)); then
    # The installed programs, started as a person would start them, listen, connect and end.
    /usr/bin/python3 "$here/test_exchange.py" /usr/bin \
        ExchangeTest.test_exit_button_of_the_server_closes_its_clients || fail "the installed programs did not run"
    # Each shows its own icon, drawn by the plugin the package depends on.
    /usr/bin/python3 "$here/test_icons.py" /usr/bin || fail "the installed programs do not show their icons"
fi

if ((failures)); then
    echo "$failures failed"
    exit 1
fi
echo "the package installs and its programs run"
