#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Vantorel need.
# Idempotent: when everything is present it only checks and returns; the package
# index is refreshed only when something has to be installed.
set -euo pipefail

packages=(
    build-essential cmake pkg-config ninja-build ccache
    libgtkmm-3.0-dev
    libwebkit2gtk-4.1-dev
    libxml2-dev libxml2-utils
    libcurl4-openssl-dev ca-certificates
    libpsl-dev publicsuffix
    libsodium-dev minisign
    libsqlite3-dev
    libglib2.0-dev
    libgtest-dev googletest
    libcpp-httplib-dev libjson-glib-dev
    tzdata
    libbenchmark-dev
    xvfb xauth x11-apps imagemagick libx11-dev
    dbus-daemon
    desktop-file-utils appstream
    dpkg-dev fakeroot file
    cmark-gfm man-db
)
if [[ "${VANTOREL_FUZZ:-}" == "1" ]]; then
    packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if ((${#missing[@]} == 0)); then
    exit 0
fi

echo "setup: installing ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
