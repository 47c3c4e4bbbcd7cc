#!/usr/bin/env bash
# Builds the fuzz targets and runs each for SECONDS (default 20). The seed corpus under
# fuzz/corpus/ stays untouched; what the fuzzer learns goes to build-fuzz/corpus/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
passed=0
failed=0
for target in build-fuzz/fuzz/fuzz_*; do
    # Only the programs; CMake leaves folders such as fuzz_number_autogen beside them.
    [ -f "$target" ] && [ -x "$target" ] || continue
    name=$(basename "$target")
    seeds=fuzz/corpus/${name#fuzz_}
    work=build-fuzz/corpus/${name#fuzz_}
    mkdir -p "$work" build-fuzz/findings
    [ -d "$seeds" ] && cp -n "$seeds"/* "$work"/ 2>/dev/null || true
    echo "== $name for ${seconds}s"
    if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
            -artifact_prefix=build-fuzz/findings/"$name"- -print_final_stats=1 "$work" \
            2>build-fuzz/"$name".log; then
        echo "FINDING in $name (see build-fuzz/$name.log and build-fuzz/findings/)" >&2
        tail -40 build-fuzz/"$name".log >&2
        failed=$((failed + 1))
    else
        passed=$((passed + 1))
    fi
    grep -E '^stat::number_of_executed_units' build-fuzz/"$name".log || true
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
