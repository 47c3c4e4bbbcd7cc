#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds and runs every test through CTest, builds the Debian package
# and checks it installed in a scratch root, then runs the tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and each fuzz target for 20 seconds. Stops at the first failure.
set -euo pipefail
cd "$(dirname "$0")"

# Each step with its time, so a CI log shows where the minutes go.
step() {
    local start=$SECONDS
    echo "== $*"
    "$@"
    echo "== $* took $((SECONDS - start)) s"
}

# As many tests at once as there are processors; the tests that must not share the machine say so
# themselves (RUN_SERIAL, RESOURCE_LOCK in tests/), and the presets give every test a timeout.
jobs=$(nproc)

step scripts/install-deps.sh
step scripts/check-format.sh
step cmake --preset default
step cmake --build --preset default
step ctest --preset default --parallel "$jobs"
step scripts/check-package.sh build

step cmake --preset asan
step cmake --build --preset asan
step ctest --preset asan --parallel "$jobs"

step fuzz/run.sh 20
echo "test.sh: every check passed in $SECONDS s"
