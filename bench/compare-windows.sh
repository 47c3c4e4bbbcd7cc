#!/usr/bin/env bash
# Times the batch tool's whole evaluation of the large synthetic event (3000 participants x 200
# laps in 10 files: import, listing and summary written) built for Windows and run under Wine,
# against the native Linux build, in turns, and prints each one's median and the median ratio.
# Wine adds its own cost (starting the Windows process, translating the system calls); the ratio
# says how much, not how fast the program is on Windows itself.
#   bench/compare-windows.sh [REPETITIONS]     after ./test.sh (or a default build) and scripts/build-windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."
reps=${1:-5}
linux_tool=build/batch/sponsorenlauf-batch
windows_tool=build-windows/bundle/Sponsorenlauf/sponsorenlauf-batch.exe
generator=build/bench/generate_event
for f in "$linux_tool" "$generator" "$windows_tool"; do
    [ -f "$f" ] || { echo "missing $f: build both first" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 1; }

work=$(mktemp -d)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
wine wineboot -i >/dev/null 2>&1
wineserver -w
"$generator" "$work/event" --participants 3000 --laps 200 --files 10 --seed 1 >/dev/null 2>"$work/gen.log"
# A running wineserver is part of a Windows session, as the desktop is on Windows.
wineserver -p

measure() { # prints the seconds of one whole run
    /usr/bin/time -f '%e' -o "$work/t" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
    cat "$work/t"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

cd "$work/event"
files=(station*.txt)
: >"$work/linux"
: >"$work/windows"
: >"$work/ratio"
for ((i = 0; i <= reps; i++)); do
    l=$(measure "$OLDPWD/$linux_tool" "${files[@]}" --listing "$work/l.txt" --summary "$work/s.txt")
    w=$(measure wine "$OLDPWD/$windows_tool" "${files[@]}" --listing w.txt --summary ws.txt)
    [ "$i" -eq 0 ] && continue # warm-up
    echo "$l" >>"$work/linux"
    echo "$w" >>"$work/windows"
    awk -v a="$w" -v b="$l" 'BEGIN { printf "%.3f\n", a / b }' >>"$work/ratio"
done
cmp -s "$work/l.txt" w.txt && cmp -s "$work/s.txt" ws.txt || { echo "the two builds wrote different outputs" >&2; exit 1; }
echo "Linux, native:      median $(median <"$work/linux") s"
echo "Windows under Wine: median $(median <"$work/windows") s"
echo "ratio Wine/Linux:   median $(median <"$work/ratio") (over $reps pairs)"
