#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the window need, if any is missing.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev libgl-dev libicu-dev
    qt6-translations-l10n qt6-charts-dev libqt6opengl6-dev
    libxlsxwriter-dev
    poppler-utils unzip
    desktop-file-utils appstream dpkg-dev file binutils man-db
    clang-format
    libbenchmark-dev
    fonts-liberation2
    clang libclang-rt-14-dev
    xvfb xauth
    time
    locales
    libsqlite3-dev libqrencode-dev libzip-dev zbar-tools
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing packages: ${missing[*]} (run as root or install them with apt-get)" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-install-recommends "${missing[@]}"
fi

# German users run the program in this locale; the tests write every output in it.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "The locale de_DE.UTF-8 is missing (run as root or generate it with locale-gen)" >&2
        exit 1
    fi
    sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' >>/etc/locale.gen
    locale-gen
fi
