#!/usr/bin/env bash
# Cross-builds the program for 64-bit Windows on Debian 12 (as root, like the other scripts) and
# writes dist/Sponsorenlauf-Setup-VERSION.exe and dist/Sponsorenlauf-VERSION-portable.zip.
#
# Every library is built from Debian's own source package of the version the host has installed
# (the same versions as the Linux build), into a cache folder keyed by those versions:
# $SPONSORENLAUF_WINDOWS_DEPS, default /var/cache/sponsorenlauf-windows. The first run builds Qt and
# the rest, about an hour on two cores; later runs rebuild only the program. Safe to run again, and
# an interrupted run goes on where it stopped.
#
#   scripts/build-windows.sh            dependencies (if needed), program, bundle, installer
#   scripts/build-windows.sh --deps     dependencies only
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
deps="${SPONSORENLAUF_WINDOWS_DEPS:-/var/cache/sponsorenlauf-windows}"
jobs="$(nproc)"
mingw=x86_64-w64-mingw32
toolchain="$root/packaging/windows/mingw-w64-x86_64.cmake"
only_deps=0
[ "${1:-}" = "--deps" ] && only_deps=1

say() { echo "build-windows: $*"; }
die() {
    echo "build-windows: $*" >&2
    exit 1
}

# --- Debian packages: the host build (its Qt tools serve the cross-built Qt), MinGW, NSIS, Wine.
"$root/scripts/install-deps.sh"
packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools nsis wine wine64
    ninja-build cmake dpkg-dev qt6-base-dev qt6-base-dev-tools qt6-charts-dev qt6-httpserver-dev
    qt6-websockets-dev qt6-translations-l10n
    fonts-liberation2 tcl zip unzip perl python3 xz-utils ca-certificates)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    [ "$(id -u)" -eq 0 ] || die "missing packages: ${missing[*]} (run as root)"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-install-recommends "${missing[@]}"
fi

# --- Source packages: deb-src entries derived from the machine's own apt sources.
source_list=/etc/apt/sources.list.d/sponsorenlauf-deb-src.sources
have_sources() { [ -n "$(apt-cache showsrc zlib 2>/dev/null)" ]; }
if ! have_sources; then
    [ "$(id -u)" -eq 0 ] || die "no deb-src entries (run as root to add them)"
    tmp="$(mktemp)"
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && [ "$f" != "$source_list" ] || continue
        # Each deb822 stanza again, as a source stanza.
        awk '/^Types:/ { if ($0 ~ /[[:space:]]deb([[:space:]]|$)/) print "Types: deb-src"; else print; next } { print }' \
            "$f" >>"$tmp"
        echo >>"$tmp"
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        sed -n 's/^[[:space:]]*deb[[:space:]]\+/deb-src /p' "$f" >>"$tmp.list"
    done
    [ -s "$tmp" ] && install -m 644 "$tmp" "$source_list"
    [ -s "$tmp.list" ] && install -m 644 "$tmp.list" "${source_list%.sources}.list"
    rm -f "$tmp" "$tmp.list"
    apt-get update
    have_sources || die "apt has no source packages even with deb-src entries"
fi

# The source package and version behind each library the host build links.
declare -A source_of=(
    [zlib]=zlib1g-dev [sqlite3]=libsqlite3-dev [icu]=libicu-dev [libzip]=libzip-dev
    [qrencode]=libqrencode-dev [libxlsxwriter]=libxlsxwriter-dev
    [qt6-base]=qt6-base-dev [qt6-charts]=qt6-charts-dev
    [qt6-websockets]=qt6-websockets-dev [qt6-httpserver]=qt6-httpserver-dev
)
order=(zlib sqlite3 icu libzip qrencode libxlsxwriter qt6-base qt6-charts qt6-websockets qt6-httpserver)
declare -A version_of package_of
# Raised when a recipe changes what it builds (2: Qt with its Network module, for the HTTP server).
key_text="recipe 2"
for lib in "${order[@]}"; do
    v="$(dpkg-query -W -f='${source:Version}' "${source_of[$lib]}")"
    n="$(dpkg-query -W -f='${source:Package}' "${source_of[$lib]}")"
    [ -n "$v" ] && [ -n "$n" ] || die "cannot tell the source of ${source_of[$lib]}"
    version_of[$lib]="$v"
    package_of[$lib]="$n"
    key_text+=" $n=$v"
done
key="$(echo "$key_text" | sha256sum | cut -c1-12)"
prefix="$deps/prefix-$key"
mkdir -p "$deps/src" "$deps/build" "$deps/logs" "$prefix/.done"
echo "$key_text" >"$prefix/VERSIONS"
export SPONSORENLAUF_WINDOWS_PREFIX="$prefix"

# from_upstream PACKAGE UPSTREAM_VERSION FOLDER: unpacks the .orig tarball that apt-get source
# fetched, once its SHA-256 matches the one in the package's .dsc.
from_upstream() {
    local pkg="$1" upstream="$2" dir="$3" dsc orig sum
    dsc="$(ls "$deps/src/${pkg}_"*.dsc 2>/dev/null | head -n 1)"
    orig="$(ls "$deps/src/${pkg}_${upstream}.orig.tar."* 2>/dev/null | grep -v '\.asc$' | head -n 1)"
    [ -n "$dsc" ] && [ -n "$orig" ] || return 1
    sum="$(awk -v f="$(basename "$orig")" '/^Checksums-Sha256:/ { inside = 1; next } /^[^ ]/ { inside = 0 } inside && $3 == f { print $1 }' "$dsc")"
    [ -n "$sum" ] && [ "$(sha256sum "$orig" | cut -d' ' -f1)" = "$sum" ] || return 1
    rm -rf "$dir"
    mkdir -p "$dir"
    tar -xf "$orig" -C "$dir" --strip-components=1
}

# Unpacks a source package (patches applied) once and prints its folder.
unpack() {
    local pkg="${package_of[$1]}" ver="${version_of[$1]}"
    local upstream="${ver#*:}"
    upstream="${upstream%-*}"
    local dir="$deps/src/$pkg-$upstream"
    if [ ! -f "$dir/.unpacked" ]; then
        rm -rf "$dir"
        if ! (cd "$deps/src" && apt-get source -qq "$pkg=$ver") >>"$deps/logs/$pkg.log" 2>&1; then
            # A mirror may lack a package's small Debian part; the upstream tarball, checked
            # against the signed .dsc apt verified, is then built as it is.
            from_upstream "$pkg" "$upstream" "$dir" >>"$deps/logs/$pkg.log" 2>&1 ||
                die "apt-get source $pkg=$ver failed (see $deps/logs/$pkg.log)"
            say "$pkg: the mirror lacks its Debian part; built from the upstream tarball" >&2
        fi
        [ -d "$dir" ] || die "apt-get source $pkg did not make $dir"
        touch "$dir/.unpacked"
    fi
    echo "$dir"
}

# Runs one library's recipe unless it is done for this key; a failed recipe stops with its log.
build_lib() {
    local lib="$1"
    [ -f "$prefix/.done/$lib" ] && return 0
    say "building $lib ${version_of[$lib]} (log: $deps/logs/$lib.log)"
    local src
    src="$(unpack "$lib")"
    local bld="$deps/build/$key-$lib"
    # Qt's builds go on where an interrupted run stopped; the others are quick to start afresh.
    case "$lib" in
    qt6-*) ;;
    *) rm -rf "$bld" ;;
    esac
    mkdir -p "$bld"
    # Not in an if: errexit must hold inside the recipe.
    set +e
    (
        set -e
        cd "$bld"
        "recipe_${lib//-/_}" "$src"
    ) >>"$deps/logs/$lib.log" 2>&1
    local rc=$?
    set -e
    if [ $rc -ne 0 ]; then
        tail -n 30 "$deps/logs/$lib.log" >&2
        die "$lib failed (see $deps/logs/$lib.log)"
    fi
    rm -rf "$bld"
    touch "$prefix/.done/$lib"
}

cmake_cross() {
    cmake -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" "$@"
}
cc="$mingw-gcc-posix"
cxx="$mingw-g++-posix"

recipe_zlib() {
    # The source package leaves out win32/, so zlib's own configure builds the static library.
    cp -a "$1"/. .
    CHOST="$mingw" CC="$cc" AR="$mingw-gcc-ar-posix" RANLIB="$mingw-gcc-ranlib-posix" \
        ./configure --static --prefix="$prefix"
    make -j"$jobs" libz.a
    make install
}

recipe_sqlite3() {
    # The amalgamation is generated by the host (it needs tclsh), then compiled for Windows.
    mkdir host
    (cd host && "$1/configure" --disable-tcl >/dev/null && make -j"$jobs" sqlite3.c)
    "$cc" -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_DEFAULT_FOREIGN_KEYS=0 -DSQLITE_ENABLE_COLUMN_METADATA \
        -c host/sqlite3.c -o sqlite3.o
    "$mingw-gcc-ar-posix" rcs libsqlite3.a sqlite3.o
    install -d "$prefix/include" "$prefix/lib/pkgconfig"
    install -m 644 host/sqlite3.h "$1/src/sqlite3ext.h" "$prefix/include/" 2>/dev/null ||
        install -m 644 host/sqlite3.h "$prefix/include/"
    install -m 644 libsqlite3.a "$prefix/lib/"
}

recipe_icu() {
    # ICU builds its data with its own tools, so a host build comes first.
    local s="$1/source"
    [ -d "$s" ] || s="$1/icu4c/source"
    # Kept apart from the cross build, so a failed cross build does not cost the host build.
    local host="$deps/build/$key-icu-host"
    if [ ! -f "$host/.built" ]; then
        rm -rf "$host"
        mkdir -p "$host"
        (cd "$host" && "$s/configure" --disable-tests --disable-samples --disable-extras >/dev/null &&
            make -j"$jobs")
        touch "$host/.built"
    fi
    mkdir cross
    (cd cross && CC="$cc" CXX="$cxx" "$s/configure" --host="$mingw" --with-cross-build="$host" \
        --prefix="$prefix" --enable-shared --disable-static --disable-tests --disable-samples \
        --disable-extras --disable-tools --disable-icuio --disable-layoutex >/dev/null &&
        make -j"$jobs" && make install)
}

recipe_libzip() {
    cmake_cross -S "$1" -B . -DBUILD_SHARED_LIBS=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF \
        -DENABLE_ZSTD=OFF -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF \
        -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF \
        -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
    cmake --build . -j"$jobs"
    cmake --install .
}

recipe_qrencode() {
    cmake_cross -S "$1" -B . -DBUILD_SHARED_LIBS=OFF -DWITH_TOOLS=OFF -DWITH_TESTS=OFF \
        -DCMAKE_POLICY_DEFAULT_CMP0077=NEW
    cmake --build . -j"$jobs"
    cmake --install .
}

recipe_libxlsxwriter() {
    cmake_cross -S "$1" -B . -DBUILD_SHARED_LIBS=OFF -DUSE_SYSTEM_MINIZIP=OFF -DBUILD_TESTS=OFF \
        -DBUILD_EXAMPLES=OFF -DUSE_STATIC_MSVC_RUNTIME=OFF
    cmake --build . -j"$jobs"
    cmake --install .
}

recipe_qt6_base() {
    # Against Debian's own host Qt tools (moc, rcc, uic of the same version); Qt's bundled
    # third-party libraries; only the modules the program uses. Debian's source leaves out the
    # tablet (WinTab) header, whose licence forbids changes: no tablet events.
    cmake_cross -S "$1" -B . -DCMAKE_INSTALL_PREFIX="$prefix/qt6" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
        -DBUILD_WITH_PCH=OFF -DFEATURE_pkg_config=OFF \
        -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_dbus=OFF -DFEATURE_sql=OFF \
        -DFEATURE_network=ON -DFEATURE_ssl=OFF -DFEATURE_schannel=OFF -DFEATURE_xml=OFF -DFEATURE_concurrent=OFF -DFEATURE_icu=OFF \
        -DFEATURE_tabletevent=OFF -DFEATURE_vulkan=OFF -DFEATURE_zstd=OFF -DFEATURE_brotli=OFF -DFEATURE_openssl=OFF \
        -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_freetype=OFF \
        -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
        -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_md4c=OFF \
        -DFEATURE_freetype=ON -DFEATURE_harfbuzz=ON -DFEATURE_png=ON -DFEATURE_jpeg=ON
    cmake --build . -j"$jobs"
    cmake --install .
}

recipe_qt6_charts() {
    "$prefix/qt6/bin/qt-cmake" -G Ninja -S "$1" -B . -DCMAKE_BUILD_TYPE=Release \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DBUILD_WITH_PCH=OFF
    cmake --build . -j"$jobs"
    cmake --install .
}

# Qt's HTTP server finds Qt WebSockets through its CMake package, as on Debian.
recipe_qt6_websockets() {
    "$prefix/qt6/bin/qt-cmake" -G Ninja -S "$1" -B . -DCMAKE_BUILD_TYPE=Release \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DBUILD_WITH_PCH=OFF
    cmake --build . -j"$jobs"
    cmake --install .
}

recipe_qt6_httpserver() {
    "$prefix/qt6/bin/qt-cmake" -G Ninja -S "$1" -B . -DCMAKE_BUILD_TYPE=Release \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DBUILD_WITH_PCH=OFF
    cmake --build . -j"$jobs"
    cmake --install .
}

for lib in "${order[@]}"; do
    build_lib "$lib"
done
rm -rf "$deps/build/$key-icu-host"
say "libraries ready in $prefix"
[ "$only_deps" -eq 1 ] && exit 0

# --- The program, cross-built with the windows preset.
version="$(sed -n 's/^project(sponsorenlauf VERSION \([0-9.]*\) .*/\1/p' "$root/CMakeLists.txt")"
[ -n "$version" ] || die "no version in CMakeLists.txt"
say "building the program $version"
cmake --preset windows -S "$root" -DSPONSORENLAUF_BUILD_APP=ON >"$deps/logs/program-configure.log" 2>&1 ||
    { tail -n 30 "$deps/logs/program-configure.log" >&2; die "configuring the program failed"; }
cmake --build --preset windows || die "building the program failed"

# --- The bundle: the two programs and everything they load, in one folder.
build="$root/build-windows"
bundle="$build/bundle/Sponsorenlauf"
rm -rf "$bundle"
mkdir -p "$bundle"
install -m 755 "$build/app/sponsorenlauf.exe" "$build/batch/sponsorenlauf-batch.exe" "$bundle/"
qt="$prefix/qt6"
for plugin in platforms/qwindows.dll platforms/qoffscreen.dll styles/qwindowsvistastyle.dll; do
    [ -f "$qt/plugins/$plugin" ] || die "Qt plugin $plugin is missing"
    install -D -m 644 "$qt/plugins/$plugin" "$bundle/$plugin"
done
# Every DLL the programs and plugins load that is not part of Windows, found where it was built.
dll_dirs=("$qt/bin" "$prefix/bin" "$prefix/lib" "/usr/lib/gcc/$mingw/12-posix" "/usr/$mingw/lib")
find_dll() {
    local d
    for d in "${dll_dirs[@]}"; do
        [ -f "$d/$1" ] && { echo "$d/$1"; return 0; }
    done
    return 1
}
queue=("$bundle"/*.exe "$bundle"/*/*.dll)
declare -A seen
while [ ${#queue[@]} -gt 0 ]; do
    file="${queue[0]}"
    queue=("${queue[@]:1}")
    while read -r dll; do
        key="${dll,,}"
        [ -n "${seen[$key]:-}" ] && continue
        seen[$key]=1
        if path="$(find_dll "$dll")"; then
            install -m 644 "$path" "$bundle/$dll"
            queue+=("$bundle/$dll")
        fi
    done < <("$mingw-objdump" -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p')
done
"$mingw-strip" --strip-unneeded "$bundle"/*.exe "$bundle"/*.dll "$bundle"/*/*.dll
# Qt finds its plugins and translations beside the program, wherever it is installed.
printf '[Paths]\r\nPrefix=.\r\nPlugins=.\r\nTranslations=translations\r\n' >"$bundle/qt.conf"
install -d "$bundle/translations" "$bundle/fonts" "$bundle/handbuch"
install -m 644 /usr/share/qt6/translations/qtbase_de.qm /usr/share/qt6/translations/qt_de.qm "$bundle/translations/"
install -m 644 /usr/share/fonts/truetype/liberation2/LiberationSans-*.ttf \
    /usr/share/fonts/truetype/liberation2/LiberationMono-*.ttf "$bundle/fonts/"
install -m 644 "$root/docs/handbuch.md" "$root"/docs/*.png "$bundle/handbuch/"
sed 's/$/\r/' "$root/LICENSE" >"$bundle/LICENSE.txt"
install -m 644 "$root/THIRD-PARTY.md" "$bundle/THIRD-PARTY.md"

# --- The installer and the portable folder.
dist="$root/dist"
mkdir -p "$dist"
setup="$dist/Sponsorenlauf-Setup-$version.exe"
portable="$dist/Sponsorenlauf-$version-portable.zip"
files_nsh="$build/bundle/files.nsh"
"$root/packaging/windows/bundle-files.sh" "$bundle" >"$files_nsh"
makensis -V2 -INPUTCHARSET UTF8 "-DVERSION=$version" "-DBUNDLE=$bundle" "-DOUTFILE=$setup" \
    "-DLICENSE_FILE=$bundle/LICENSE.txt" "-DBUNDLE_FILES_NSH=$files_nsh" \
    "$root/packaging/windows/sponsorenlauf.nsi" || die "makensis failed"
rm -f "$portable"
(cd "$build/bundle" && zip -q -r -X "$portable" Sponsorenlauf)
say "wrote $setup"
say "wrote $portable"
