#!/usr/bin/env bash
# Builds the fuzz targets and runs each for SECONDS (default 20). The seed corpus under
# fuzz/corpus/ stays untouched; what the fuzzer learns goes to build-fuzz/corpus/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
# One target per processor at a time: each is a single process, and CI's time is bounded.
jobs=$(nproc)
run_target() {
    local target="$1" name seeds work
    name=$(basename "$target")
    seeds=fuzz/corpus/${name#fuzz_}
    work=build-fuzz/corpus/${name#fuzz_}
    mkdir -p "$work" build-fuzz/findings
    [ -d "$seeds" ] && cp -n "$seeds"/* "$work"/ 2>/dev/null || true
    if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
            -artifact_prefix=build-fuzz/findings/"$name"- -print_final_stats=1 "$work" \
            2>build-fuzz/"$name".log; then
        return 1
    fi
}
targets=()
for target in build-fuzz/fuzz/fuzz_*; do
    # Only the programs; CMake leaves folders such as fuzz_number_autogen beside them.
    [ -f "$target" ] && [ -x "$target" ] && targets+=("$target")
done
passed=0
failed=0
for ((i = 0; i < ${#targets[@]}; i += jobs)); do
    batch=("${targets[@]:i:jobs}")
    pids=()
    for target in "${batch[@]}"; do
        echo "== $(basename "$target") for ${seconds}s"
        run_target "$target" &
        pids+=($!)
    done
    for k in "${!batch[@]}"; do
        name=$(basename "${batch[$k]}")
        if wait "${pids[$k]}"; then
            passed=$((passed + 1))
        else
            echo "FINDING in $name (see build-fuzz/$name.log and build-fuzz/findings/)" >&2
            tail -40 build-fuzz/"$name".log >&2
            failed=$((failed + 1))
        fi
        grep -E '^stat::number_of_executed_units' build-fuzz/"$name".log || true
    done
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
