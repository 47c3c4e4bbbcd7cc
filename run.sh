#!/usr/bin/env bash
# Installs what is missing, builds incrementally and starts the program.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
[ -f build/CMakeCache.txt ] || cmake --preset default
cmake --build --preset default
if [ -x build/app/sponsorenlauf ]; then
    exec build/app/sponsorenlauf "$@"
fi
echo "The window is not built yet; the libraries and tests are." >&2
