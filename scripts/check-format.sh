#!/usr/bin/env bash
# Fails when a C++ file of the project is not formatted as .clang-format says. Lists the files
# with find, not git, so a copy of the source without .git (a downloaded archive) is checked alike;
# build folders and hidden folders are left out.
set -euo pipefail
cd "$(dirname "$0")/.."
find . \( -path './build*' -o \( -name '.?*' -type d \) \) -prune -o \
    -type f \( -name '*.cpp' -o -name '*.h' \) -print0 |
    sort -z | xargs -0 -r clang-format --dry-run -Werror
