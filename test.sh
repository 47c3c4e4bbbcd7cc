#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds and runs every test through CTest, builds the Debian package
# and checks it installed in a scratch root, then runs the tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and each fuzz target for 20 seconds.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/check-format.sh
cmake --preset default
cmake --build --preset default
ctest --preset default
scripts/check-package.sh build

cmake --preset asan
cmake --build --preset asan
ctest --preset asan

fuzz/run.sh 20
