#!/usr/bin/env bash
# Installs what building and running need if it is missing, builds the window and the batch tool
# (not the tests and benchmarks) incrementally and starts the window. The build folder is
# ./test.sh's build/, so neither script undoes the other's work.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh --run
[ -f build/CMakeCache.txt ] || cmake --preset default
cmake --build --preset programs
exec build/app/sponsorenlauf "$@"
