#!/usr/bin/env bash
# Builds the Debian package in a built folder (default: build) and checks it as a user gets it:
# desktop entry, AppStream data and manual page validate, the package holds every file it should
# and depends on the packages of every library its programs link, and both installed programs run
# from a scratch root with nothing of the build folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
    echo "check-package: $*" >&2
    failed=1
}

app_id="$(sed -n 's/^set(SPONSORENLAUF_APP_ID \([^ )]*\))$/\1/p' "$root/CMakeLists.txt")"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
[ -n "$app_id" ] && [ -n "$version" ] || { echo "check-package: no app id or version found" >&2; exit 1; }

# Build the package; an old one of another version must not be taken for it.
rm -f "$build"/sponsorenlauf_*.deb
(cd "$build" && cpack -G DEB) >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; exit 1; }
packages=("$build"/sponsorenlauf_*.deb)
[ ${#packages[@]} -eq 1 ] && [ -f "${packages[0]}" ] || { echo "check-package: cpack made no single package" >&2; exit 1; }
deb="${packages[0]}"

[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is not $version"
[ -n "$(dpkg-deb -f "$deb" Description)" ] || fail "package has no description"

# Every file the install promises, and nothing outside /usr.
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' >"$work/files"
expected=(
    /usr/bin/sponsorenlauf
    /usr/bin/sponsorenlauf-batch
    "/usr/share/applications/$app_id.desktop"
    "/usr/share/metainfo/$app_id.metainfo.xml"
    "/usr/share/icons/hicolor/scalable/apps/$app_id.svg"
    /usr/share/man/man1/sponsorenlauf-batch.1.gz
    /usr/share/doc/sponsorenlauf/handbuch/handbuch.md
    /usr/share/doc/sponsorenlauf/handbuch/rundenprotokoll.png
    /usr/share/doc/sponsorenlauf/copyright
)
for size in 16 24 32 48 64 128 256; do
    expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done
for file in "${expected[@]}"; do
    grep -qxF "$file" "$work/files" || fail "package lacks $file"
done
grep -v '^/usr/' "$work/files" | grep -q . && fail "package installs outside /usr: $(grep -v '^/usr/' "$work/files" | tr '\n' ' ')"

dpkg -x "$deb" "$work/root"
usr="$work/root/usr"

# The copyright file in Debian's machine-readable format puts every file under the GPL, version 3
# or later, and points to the licence's text that every Debian system has.
copyright="$usr/share/doc/sponsorenlauf/copyright"
if [ -f "$copyright" ]; then
    grep -qxF 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright" ||
        fail "copyright file is not in Debian's machine-readable format"
    awk '/^Files: \*$/ { files = 1; next } files && /^License: / { print; exit }' "$copyright" |
        grep -qxF 'License: GPL-3+' || fail "copyright file does not put all files under GPL-3+"
    grep -qF '/usr/share/common-licenses/GPL-3' "$copyright" || fail "copyright file does not point to the GPL-3 text"
fi

desktop="$usr/share/applications/$app_id.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate: $desktop"
appstreamcli validate --no-net "$usr/share/metainfo/$app_id.metainfo.xml" || fail "appstreamcli validate"
# The tree check also matches the AppStream data with its desktop entry.
appstreamcli validate-tree --no-net "$work/root" || fail "appstreamcli validate-tree"
for key in Exec TryExec; do
    program="$(sed -n "s/^$key=\([^ ]*\).*/\1/p" "$desktop")"
    [ -x "$usr/bin/$program" ] || fail "desktop entry $key=$program is not an installed program"
done
[ "$(sed -n 's/^Icon=//p' "$desktop")" = "$app_id" ] || fail "desktop entry Icon is not $app_id"

# No run path of the build may leak into the installed programs, and every library they need must
# come from the system, from a package the Debian package depends on. /lib is a link to /usr/lib,
# and dpkg knows a library under the name its package ships it as.
package_of() { dpkg -S "$1" 2>/dev/null | head -n 1 | cut -d: -f1 || true; }
depends="$(dpkg-deb -f "$deb" Depends)"
depends_names="$(tr ',|' '\n\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//')"
# Certificates and letters refuse to render without Liberation Sans, which no program links.
grep -qxF fonts-liberation2 <<<"$depends_names" || fail "Depends lacks fonts-liberation2: $depends"
for program in sponsorenlauf sponsorenlauf-batch; do
    binary="$usr/bin/$program"
    readelf -d "$binary" | grep -E 'R(UN)?PATH' && fail "$program has a run path"
    ldd_out="$(env -u LD_LIBRARY_PATH ldd "$binary")"
    grep 'not found' <<<"$ldd_out" && fail "$program misses libraries"
    for library in $(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
        # "name => path" for a library, "path" alone for the dynamic loader.
        path="$(awk -v lib="$library" '$1 == lib && $2 == "=>" { print $3 }
            substr($1, length($1) - length(lib)) == "/" lib { print $1 }' <<<"$ldd_out")"
        case "$path" in
        /usr/lib*/* | /lib*/*) ;;
        *)
            fail "$program: $library resolves to '$path', not a system library"
            continue
            ;;
        esac
        owner="$(package_of "$path")"
        [ -n "$owner" ] || owner="$(package_of "$(realpath "$path")")"
        grep -qxF "$owner" <<<"$depends_names" || fail "$program links $library of '$owner', which Depends lacks"
    done
done

# The installed programs run without LD_LIBRARY_PATH, so only the system's libraries can serve them.
batch_version="$(env -u LD_LIBRARY_PATH "$usr/bin/sponsorenlauf-batch" --version)" || fail "sponsorenlauf-batch --version failed"
[ "$batch_version" = "sponsorenlauf-batch $version" ] || fail "sponsorenlauf-batch --version printed '$batch_version'"

# The window runs until it is closed, so being ended by the timeout (status 124) means it started
# and kept running; a crash, a missing library or plugin, or an early exit is a failure.
status=0
(cd "$work" && env -u LD_LIBRARY_PATH QT_QPA_PLATFORM=offscreen timeout 3 "$usr/bin/sponsorenlauf") \
    >"$work/window.log" 2>&1 || status=$?
[ "$status" -eq 124 ] || { cat "$work/window.log" >&2; fail "window exited with status $status within 3 seconds"; }

# The manual page renders without warnings and has one entry per option of --help, in its order.
manual="$usr/share/man/man1/sponsorenlauf-batch.1.gz"
warnings="$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$manual" 2>&1 >/dev/null)" || fail "man cannot render $manual"
[ -z "$warnings" ] || fail "manual page warnings: $warnings"
{ "$usr/bin/sponsorenlauf-batch" --help | grep -oE '^ +--[a-z0-9-]+' | tr -d ' ' || true; } >"$work/help-options"
zcat "$manual" | awk '
    /^\.SH / { in_options = ($2 == "OPTIONEN") }
    in_options && after_tp { gsub(/\\-/, "-"); if (match($0, /--[a-z0-9-]+/)) print substr($0, RSTART, RLENGTH) }
    { after_tp = in_options && /^\.TP/ }' >"$work/manual-options"
diff -u --label "options of --help" --label "options of the manual page" "$work/help-options" "$work/manual-options" \
    || fail "the manual page does not list the options of --help"
[ -s "$work/help-options" ] || fail "no options found in --help"

[ "$failed" -eq 0 ] || exit 1
echo "check-package: $(basename "$deb") is fine (Depends: $depends)"
