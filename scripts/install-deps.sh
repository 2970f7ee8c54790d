#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need; does nothing when all are present.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git
    qt6-base-dev qt6-base-dev-tools libgl-dev
    fonts-arphic-ukai fonts-arphic-uming fonts-dejavu-core
    xvfb xdotool x11-utils imagemagick xauth
    locales clang libclang-rt-14-dev clang-format
    ncat socat telnet procps libx11-dev
    xclip python3 python3-xlib python3-pyatspi gir1.2-atspi-2.0 at-spi2-core dbus-daemon
    desktop-file-utils dpkg-dev
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if ((${#missing[@]})); then
    sudo=""
    if [ "$(id -u)" != 0 ]; then sudo="sudo"; fi
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
