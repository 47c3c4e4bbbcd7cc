#!/usr/bin/env bash
# Installs the Debian packages that are missing, with apt-get as root.
#   scripts/install-deps.sh         everything: building, the tests, the package check, the
#                                   sanitizer and fuzz builds, and every tool a script calls
#   scripts/install-deps.sh --run   only what building the two programs in build/ and running
#                                   them needs (./run.sh)
set -euo pipefail

case "${1:-}" in
--run) everything=0 ;;
"") everything=1 ;;
*)
    echo "usage: $0 [--run]" >&2
    exit 2
    ;;
esac

packages=(
    # Building: the compilers, CMake with Ninja, and the libraries the programs link.
    cmake ninja-build g++ pkg-config
    qt6-base-dev libgl-dev libicu-dev
    qt6-charts-dev libqt6opengl6-dev
    # The standings for phones: Qt's HTTP server; its CMake package needs Qt WebSockets.
    qt6-httpserver-dev qt6-websockets-dev
    libxlsxwriter-dev libsqlite3-dev libqrencode-dev libzip-dev
    # Configuring build/, which ./test.sh shares, finds Google Benchmark for bench/.
    libbenchmark-dev
    # Running the window: Qt's German texts, and the font the window is laid out for and the
    # documents embed.
    qt6-translations-l10n fonts-liberation2
)
test_packages=(
    # The fuzz preset (fuzz/run.sh): clang with libFuzzer and the sanitizers' run-time.
    clang libclang-rt-14-dev
    # scripts/check-format.sh: clang-format 14 (find, sort and xargs are essential packages).
    clang-format
    # The tests: pdftotext, pdfinfo and pdffonts read the documents back, unzip the workbook;
    # zbar-tools reads barcodes.
    poppler-utils unzip zbar-tools
    # The standings page in a real browser: headless Chromium loads it at phone size.
    chromium
    # scripts/check-package.sh: cpack finds libraries with file and dpkg-shlibdeps (dpkg-dev, which
    # needs objdump of binutils), readelf (binutils), desktop-file-validate, appstreamcli, man.
    desktop-file-utils appstream dpkg-dev file binutils man-db
    # awk in check-package.sh, bench/compare.sh and tests; required in Debian, but not essential.
    mawk
    # bench/compare.sh: /usr/bin/time.
    time
    # docs/make-screenshot.sh runs the window under xvfb-run (which needs xauth), drives it with
    # xdotool and takes pictures with import (imagemagick); docs/make-document-pages.sh uses
    # pdftoppm (poppler-utils); packaging/render-icons.sh renders the icon with rsvg-convert.
    xvfb xauth xdotool imagemagick librsvg2-bin
    # The German locale the tests write outputs in.
    locales
)
[ "$everything" -eq 0 ] || packages+=("${test_packages[@]}")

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
if [ "$everything" -eq 1 ] && ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "The locale de_DE.UTF-8 is missing (run as root or generate it with locale-gen)" >&2
        exit 1
    fi
    sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' >>/etc/locale.gen
    locale-gen
fi
