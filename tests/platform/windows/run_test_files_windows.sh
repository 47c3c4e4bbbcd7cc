#!/bin/sh
# Cross-builds the Windows file and process services with their test and runs the test under
# Wine. WINEPREFIX, when set, names a prefix to reuse; otherwise a fresh one is made and removed.
# Needs the Debian packages g++-mingw-w64-x86-64-posix, wine64 and bsdutils.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT

x86_64-w64-mingw32-g++-posix -std=c++20 -static -O1 -Wall -Wextra -I"$root" \
    "$root/platform/files_windows.cpp" "$root/platform/process_windows.cpp" "$root/platform/errortexts_windows.cpp" \
    "$here/test_files_windows.cpp" -o "$build/test_files_windows.exe"

if command -v wine64 >/dev/null 2>&1; then
    wine=wine64
elif [ -x /usr/lib/wine/wine64 ]; then
    wine=/usr/lib/wine/wine64
else
    wine=wine
fi

if [ -z "${WINEPREFIX:-}" ]; then
    WINEPREFIX=$(mktemp -d)
    trap 'rm -rf "$build"; WINEPREFIX="$WINEPREFIX" wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
fi
export WINEPREFIX
export WINEDEBUG=-all
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >/dev/null 2>&1 || true
fi

# A pseudo-terminal gives the test a Wine console, which Ctrl+C needs to reach its child.
# Needs util-linux's script (package bsdutils); without it the Ctrl+C checks are skipped.
if command -v script >/dev/null 2>&1; then
    status=0
    script -qec "\"$wine\" \"$build/test_files_windows.exe\" >\"$build/log\" 2>&1" /dev/null >/dev/null || status=$?
    cat "$build/log"
    exit "$status"
fi
"$wine" "$build/test_files_windows.exe"
