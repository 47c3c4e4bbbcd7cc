#!/usr/bin/env bash
# Checks the Windows build under Wine, after scripts/build-windows.sh (run as root on Debian 12):
#  1. the cross-built test programs that need no display, through CTest with Wine as emulator;
#  2. the setup installed silently; the installed sponsorenlauf-batch.exe given a generated event
#     and the sample lists writes the same listing, summary, protocol and settlement tables as
#     the Linux build, byte for byte, and letters whose payment codes decode to the same bytes;
#  3. install over it, uninstall, and what the uninstaller leaves (packaging/windows/test-installer.sh).
# Prints "ok - ..." / "not ok - ..." and "N passed, N failed"; exits 1 if anything failed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
deps="${SPONSORENLAUF_WINDOWS_DEPS:-/var/cache/sponsorenlauf-windows}"
build="$root/build-windows"
linux="$root/build"
bundle="$build/bundle/Sponsorenlauf"
version="$(sed -n 's/^project(sponsorenlauf VERSION \([0-9.]*\) .*/\1/p' "$root/CMakeLists.txt")"
setup="$root/dist/Sponsorenlauf-Setup-$version.exe"
[ -f "$build/CMakeCache.txt" ] || {
    echo "check-windows: run scripts/build-windows.sh first (no $build)" >&2
    exit 1
}
prefix="$(ls -d "$deps"/prefix-* 2>/dev/null | head -n 1)"
[ -n "$prefix" ] || { echo "check-windows: no libraries in $deps" >&2; exit 1; }

# shellcheck source=../packaging/windows/test-installer.sh
source "$root/packaging/windows/test-installer.sh"
ti_prepare

# The Linux build to compare with: the batch tool and the event generator.
"$root/scripts/install-deps.sh"
[ -f "$linux/CMakeCache.txt" ] || cmake --preset default -S "$root" >/dev/null
cmake --build "$linux" --target sponsorenlauf-batch generate_event >/dev/null

# --- 1. Test programs. Left out: those that read PDFs and workbooks back with poppler, zbar and
# unzip (Linux programs; the outputs themselves are compared below), and the one that switches
# to POSIX locale names.
win_path() { echo "Z:${1//\//\\}"; }
export WINEPATH
WINEPATH="$(win_path "$prefix/qt6/bin");$(win_path "$prefix/bin");$(win_path "$prefix/lib");$(win_path "/usr/lib/gcc/x86_64-w64-mingw32/12-posix");$(win_path "/usr/x86_64-w64-mingw32/lib")"
export QT_PLUGIN_PATH
QT_PLUGIN_PATH="$(win_path "$prefix/qt6/plugins")"
tests=()
while read -r name; do
    tests+=("$name")
done < <(ctest --test-dir "$build" -N | sed -n 's/^ *Test *#[0-9]*: \(.*\)$/\1/p' |
    grep -v -E '^(test_documents|test_paymentcode|test_payments|test_payments_de|test_paymentoptions|test_paymentoptions_de|test_numericlocale)$' |
    grep -v -E '\(Disabled\)$' || true)
# The test programs find the documents' fonts where the installed program has them.
for d in "$build"/tests/*/ "$build/batch"; do
    ln -sfn /usr/share/fonts/truetype/liberation2 "$d/fonts"
done
for t in "${tests[@]}"; do
    if ctest --test-dir "$build" -R "^${t}\$" --timeout 900 >"$ti_work/ctest-$t.log" 2>&1; then
        ti_ok "test program $t under Wine"
    else
        ti_not_ok "test program $t under Wine (log: $ti_work/ctest-$t.log)"
        grep -E 'FAIL!|Totals' "$ti_work/ctest-$t.log" | head -n 20 | sed 's/^/#   /' || true
        cp "$ti_work/ctest-$t.log" "$build/ctest-$t.log"
    fi
done

# The file and process services on their own, Ctrl+C included.
ti_check "file and process services under Wine" "$root/tests/platform/windows/run_test_files_windows.sh"

# --- 2. The installed batch tool against the Linux one, on the same inputs. Without a setup
# (the window could not be built), the built batch tool stands in, and that is a failure.
if [ -f "$setup" ]; then
    ti_check "setup installs silently" ti_wine "$setup" /S
    ti_check_installed "$version" "$bundle" "$(ti_unix_path "$ti_instdir_win")"
    installed_batch=("$(command -v wine)" "$ti_instdir_win\\sponsorenlauf-batch.exe")
else
    ti_not_ok "setup $setup exists"
    installed_batch=("$(command -v wine)" "$(win_path "$build/batch/sponsorenlauf-batch.exe")")
fi
work="$ti_work/compare"
mkdir -p "$work/in" "$work/linux" "$work/windows"
"$linux/bench/generate_event" "$work/in" --participants 300 --laps 25 --files 3 --seed 7 >/dev/null
cp "$root/tests/data/sponsoring/teilnehmerliste.csv" "$root/tests/data/sponsoring/sponsorenliste.csv" "$work/in/"
outputs=(rundendaten.txt zusammenfassung.txt protokoll.csv teilnehmer.csv sponsoren.csv klassen.csv)
run_batch() { # run_batch OUTDIR PROGRAM...
    local out="$1"
    shift
    (cd "$work" && "$@" in/station*.txt --participants in/teilnehmerliste.csv --sponsors in/sponsorenliste.csv \
        --min-lap-seconds 120 --listing "$out/rundendaten.txt" --summary "$out/zusammenfassung.txt" \
        --protocol "$out/protokoll.csv" --settlement-csv "$out" --new-event "$out/lauf.sponsorenlauf" \
        --title "Sponsorenlauf der Grundschule Süd" --payee-name "Förderverein der Grundschule Süd e.V." \
        --payee-iban DE02120300000000202051 --event-code K7Q2 --letters "$out/briefe.pdf")
}
LC_ALL=de_DE.UTF-8 run_batch linux "$linux/batch/sponsorenlauf-batch" >"$work/linux.log" 2>&1 || true
status=0
LC_ALL=de_DE.UTF-8 run_batch windows "${installed_batch[@]}" >"$work/windows.log" 2>&1 || status=$?
wineserver -w
ti_same "the installed batch tool's exit status" "$status" 0
for f in "${outputs[@]}"; do
    if [ ! -f "$work/linux/$f" ]; then
        ti_not_ok "$f: the Linux build wrote none"
    elif cmp -s "$work/linux/$f" "$work/windows/$f"; then
        ti_ok "$f byte for byte as on Linux"
    else
        ti_not_ok "$f differs from Linux"
    fi
done
codes_of() { # the payment codes of a letters PDF, page by page
    local pdf="$1" dir
    dir="$(mktemp -d -p "$ti_work")"
    pdftoppm -r 150 -png "$pdf" "$dir/page" 2>/dev/null || return 1
    for page in "$dir"/page*.png; do
        zbarimg -q --raw -Sbinary "$page" 2>/dev/null || true
        echo "--"
    done
}
if [ -f "$work/windows/briefe.pdf" ] && [ -f "$work/linux/briefe.pdf" ]; then
    linux_codes="$(codes_of "$work/linux/briefe.pdf" | sha256sum)"
    windows_codes="$(codes_of "$work/windows/briefe.pdf" | sha256sum)"
    ti_same "the letters' payment codes decode to the same bytes" "$windows_codes" "$linux_codes"
    ti_check "the letters hold payment codes" test -n "$(codes_of "$work/linux/briefe.pdf" | tr -d -- '-\n')"
else
    ti_not_ok "letters written by both builds"
fi
# The event the Windows build made, read again by it, gives the same summary.
status=0
(cd "$work" && "${installed_batch[@]}" --event windows/lauf.sponsorenlauf --summary windows/aus-veranstaltung.txt) \
    >>"$work/windows.log" 2>&1 || status=$?
wineserver -w
ti_same "the event file made on Windows opens again" "$status" 0
ti_check "its summary equals the Linux one" cmp -s "$work/linux/zusammenfassung.txt" "$work/windows/aus-veranstaltung.txt"
# Umlauts on the console: a usage error names the option in UTF-8.
"${installed_batch[@]}" --min-lap-seconds 0 in/x.txt >/dev/null 2>"$work/usage.txt" || true
wineserver -w
ti_check "console messages are UTF-8" grep -q 'Ungültiger Wert' "$work/usage.txt"
cp "$work/windows.log" "$build/check-windows-batch.log"

# --- 3. Install over it, uninstall, reinstall: what the setup leaves behind.
[ ! -f "$setup" ] || ti_test_setup "$setup" "$version" "$bundle"
ti_summary
