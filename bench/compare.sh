#!/usr/bin/env bash
# Times the batch tool's whole evaluation of a large synthetic event against GNU sort of the
# same lines (and cat as the floor), side by side, and derives its memory per lap.
#   bench/compare.sh [BUILD_DIR] [REPETITIONS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
reps=${2:-5}
tool=$build/batch/sponsorenlauf-batch
generator=$build/bench/generate_event
for f in "$tool" "$generator"; do
    [ -x "$f" ] || { echo "missing $f: build first (./test.sh or cmake --build --preset default)" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$generator" "$work/event" --participants 3000 --laps 200 --files 10 --seed 1 >"$work/files" 2>"$work/gen.log"
mapfile -t files <"$work/files"
records=$(cat "${files[@]}" | wc -l)
bytes=$(cat "${files[@]}" | wc -c)
: >"$work/empty.txt"

# Prints "seconds kilobytes" of one run of the command.
measure() {
    /usr/bin/time -f '%e %M' -o "$work/t" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
    cat "$work/t"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: >"$work/batch" ; : >"$work/sort" ; : >"$work/cat" ; : >"$work/empty"
for ((i = 0; i < reps; i++)); do
    # Interleaved, so a disturbance of the machine hits all three alike.
    measure "$tool" --listing "$work/listing.txt" --summary "$work/summary.txt" "${files[@]}" >>"$work/batch"
    measure env LC_ALL=C.UTF-8 sort "${files[@]}" -o "$work/sorted.txt" >>"$work/sort"
    measure cat "${files[@]}" >>"$work/cat"
    measure "$tool" --listing "$work/l0.txt" --summary "$work/s0.txt" "$work/empty.txt" >>"$work/empty"
done

batch_s=$(cut -d' ' -f1 "$work/batch" | median)
sort_s=$(cut -d' ' -f1 "$work/sort" | median)
cat_s=$(cut -d' ' -f1 "$work/cat" | median)
batch_kb=$(cut -d' ' -f2 "$work/batch" | median)
empty_kb=$(cut -d' ' -f2 "$work/empty" | median)
sort_kb=$(cut -d' ' -f2 "$work/sort" | median)

echo "event: $records records, $bytes bytes in ${#files[@]} files; $(nproc) cores; medians of $reps runs"
printf '%-34s %8s s  %8s KB peak\n' "sponsorenlauf-batch (all steps)" "$batch_s" "$batch_kb"
printf '%-34s %8s s  %8s KB peak\n' "sort (LC_ALL=C.UTF-8)" "$sort_s" "$sort_kb"
printf '%-34s %8s s\n' "cat (floor)" "$cat_s"
printf '%-34s %8s KB peak\n' "sponsorenlauf-batch, empty file" "$empty_kb"
awk -v b="$batch_s" -v s="$sort_s" -v c="$cat_s" -v bk="$batch_kb" -v ek="$empty_kb" -v r="$records" 'BEGIN {
    printf "batch / sort: %.2f   (target: below 1)\n", b / s
    printf "batch / cat:  %.1f\n", (c > 0 ? b / c : 0)
    printf "memory above the empty run: %.1f bytes per lap   (target: at most 100)\n", (bk - ek) * 1024 / r
}'
