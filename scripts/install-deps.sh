#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need; does nothing when all are present.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git
    qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev
    qt6-base-private-dev libfontconfig-dev
    fonts-arphic-ukai fonts-arphic-uming fonts-dejavu-core
    xvfb xdotool x11-utils imagemagick xauth
    locales libc-l10n clang libclang-rt-14-dev clang-format
    ncat socat telnet procps iproute2 libx11-dev
    xclip python3 python3-xlib python3-pyatspi gir1.2-atspi-2.0 at-spi2-core dbus-daemon
    desktop-file-utils dpkg-dev
    openbox tint2 wmctrl lintian man-db
    packetsender x11-xserver-utils
    libqt6svg6 qt6-translations-l10n appstream librsvg2-bin
)

sudo=""
if [ "$(id -u)" != 0 ]; then sudo="sudo"; fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The Chinese locales the code-set tests start the programs under: each code set a Chinese desktop
# may name. Listed in /etc/locale.gen as well, so that a later locale-gen (the locales package runs
# it on upgrade) keeps them.
locales=("zh_CN.GB2312 GB2312" "zh_CN.GBK GBK" "zh_CN.GB18030 GB18030" "zh_CN.UTF-8 UTF-8")

# "zh_CN.UTF-8" is listed by locale -a as "zh_CN.utf8".
locale_installed() {
    local wanted
    wanted=$(echo "$1" | tr '[:upper:]' '[:lower:]' | tr -d -- '-')
    locale -a | tr '[:upper:]' '[:lower:]' | tr -d -- '-' | grep -qx "$wanted"
}

generate=0
for entry in "${locales[@]}"; do
    name=${entry%% *}
    if locale_installed "$name"; then continue; fi
    generate=1
    if ! grep -qx "$entry" /etc/locale.gen; then
        # Uncomment the entry where Debian lists it, or add it.
        if grep -qx "# $entry" /etc/locale.gen; then
            $sudo sed -i "s/^# $entry\$/$entry/" /etc/locale.gen
        else
            echo "$entry" | $sudo tee -a /etc/locale.gen >/dev/null
        fi
    fi
done
if ((generate)); then
    echo "Generating locales: ${locales[*]}"
    $sudo locale-gen
fi
for entry in "${locales[@]}"; do
    name=${entry%% *}
    if ! locale_installed "$name"; then
        echo "install-deps: locale $name could not be generated" >&2
        exit 1
    fi
done
