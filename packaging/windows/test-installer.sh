#!/usr/bin/env bash
# Installs and uninstalls the Windows setup silently in a throwaway Wine prefix and checks what it
# leaves: files, "Apps & Features" entry, file type, shortcuts, and that a user's file in the
# install folder survives the uninstall. Run as root on Debian 12 (it installs what it needs).
#
#   test-installer.sh                   a small bundle of stand-in programs, built here
#   test-installer.sh BUNDLE [VERSION]  a real bundle folder (VERSION defaults to 0.0.0)
#   test-installer.sh --setup SETUP.exe [BUNDLE [VERSION]]
#                                       a finished setup; with its bundle, every file is checked
#
# Other scripts may `source` it and call ti_prepare, ti_test_setup SETUP VERSION [BUNDLE] and
# ti_summary themselves. Prints "ok - ..." / "not ok - ..." and "N passed, N failed"; the exit
# status is 1 if any check failed.

ti_here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ti_passed=0
ti_failed=0
ti_product="Auswertung Sponsorenlauf"
ti_uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Sponsorenlauf'
ti_progid="Sponsorenlauf.Veranstaltung"
ti_instdir_win='C:\Program Files\Sponsorenlauf'

ti_ok() {
    ti_passed=$((ti_passed + 1))
    echo "ok - $1"
}
ti_not_ok() {
    ti_failed=$((ti_failed + 1))
    echo "not ok - $1"
}
# ti_check DESCRIPTION COMMAND...: a check passes when the command succeeds.
ti_check() {
    local what="$1"
    shift
    if "$@"; then ti_ok "$what"; else ti_not_ok "$what"; fi
}
# ti_same DESCRIPTION ACTUAL EXPECTED
ti_same() {
    if [ "$2" = "$3" ]; then
        ti_ok "$1"
    else
        ti_not_ok "$1 (got '$2', expected '$3')"
    fi
}

ti_summary() {
    echo "$ti_passed passed, $ti_failed failed"
    [ "$ti_failed" -eq 0 ]
}

ti_install_packages() {
    local packages=(nsis wine wine64 g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-tools)
    local missing=() p
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "test-installer: missing packages: ${missing[*]} (run as root)" >&2
        return 1
    fi
    DEBIAN_FRONTEND=noninteractive apt-get update &&
        DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

# A fresh prefix for this run only, so nothing of an earlier install or of the user's own Wine
# setup can make a check pass. No display is needed: the setups run silently.
ti_prepare() {
    ti_install_packages || return 1
    ti_work="$(mktemp -d)"
    export WINEPREFIX="$ti_work/prefix" WINEDEBUG=-all WINEARCH=win64
    # Wine would otherwise offer to download Mono and Gecko.
    export WINEDLLOVERRIDES="mscoree,mshtml="
    unset DISPLAY WAYLAND_DISPLAY
    trap ti_cleanup EXIT
    wine wineboot -i >"$ti_work/wineboot.log" 2>&1 && wineserver -w
}

ti_cleanup() {
    if [ -n "${ti_work:-}" ] && [ -d "$ti_work" ]; then
        wineserver -k 2>/dev/null
        wineserver -w 2>/dev/null
        rm -rf "$ti_work"
    fi
}

# Runs a Windows program and then waits until every process of the prefix has ended: NSIS'
# uninstaller copies itself to %TEMP% and returns at once while the copy does the work, and only
# the wineserver knows when that copy is done. Returns the program's own exit status.
ti_wine() {
    local status=0
    wine "$@" >>"$ti_work/wine.log" 2>&1 || status=$?
    wineserver -w
    return $status
}

ti_unix_path() {
    local path="${1#[Cc]:}"
    echo "$WINEPREFIX/drive_c${path//\\//}"
}

# One value's data from `reg query` (NAME empty: the key's default value); fails if it is not
# there. Lines are "    NAME    TYPE    DATA".
ti_reg() {
    local out
    if [ -n "$2" ]; then
        out="$(wine reg query "$1" /v "$2" 2>/dev/null)" || return 1
    else
        out="$(wine reg query "$1" /ve 2>/dev/null)" || return 1
    fi
    printf '%s\n' "$out" | tr -d '\r' | awk -F '    ' 'NF >= 4 && $3 ~ /^REG_/ { print $4; found = 1 } END { exit !found }'
}
ti_reg_key_exists() { wine reg query "$1" >/dev/null 2>&1; }
ti_reg_key_absent() { ! ti_reg_key_exists "$1"; }

# The stand-in programs: each prints its version resource, code page and icon, or, given a file,
# appends a line to it, as the real program would open it.
ti_fake_program() {
    cat <<'EOF'
#include <windows.h>
#include <cstdio>
#include <string>

static std::string utf8(const wchar_t* text) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n : 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.resize(out.size() - 1);
    return out;
}

int wmain(int argc, wchar_t** argv) {
    if (argc == 2) {
        FILE* file = _wfopen(argv[1], L"ab");
        if (!file) return 2;
        std::fprintf(file, "opened %s\n", utf8(argv[1]).c_str());
        return std::fclose(file) == 0 ? 0 : 2;
    }
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(self, &ignored);
    std::string data(size, '\0');
    if (size == 0 || !GetFileVersionInfoW(self, 0, size, data.data())) return 3;
    for (const wchar_t* name : {L"FileDescription", L"FileVersion", L"ProductName", L"OriginalFilename"}) {
        std::wstring key = std::wstring(L"\\StringFileInfo\\040704b0\\") + name;
        wchar_t* text = nullptr;
        UINT length = 0;
        bool found = VerQueryValueW(data.data(), key.c_str(), reinterpret_cast<void**>(&text), &length);
        std::printf("%s=%s\n", utf8(name).c_str(), found ? utf8(text).c_str() : "");
    }
    std::printf("acp=%u\n", GetACP());
    std::printf("icon=%s\n", LoadIconW(GetModuleHandleW(nullptr), L"IDI_ICON1") ? "yes" : "no");
    return 0;
}
EOF
}

# ti_make_fake_bundle FOLDER VERSION: the programs with the project's resource script, configured
# by hand as CMake would, and a few files in subfolders like the real bundle's.
ti_make_fake_bundle() {
    local bundle="$1" version="$2" build="$ti_work/fake-build"
    local major minor patch exe description
    IFS=. read -r major minor patch <<<"$version"
    mkdir -p "$bundle/platforms" "$bundle/handbuch" "$build" || return 1
    ti_fake_program >"$build/fake.cpp"
    for exe in sponsorenlauf sponsorenlauf-batch; do
        description="Sponsorenlauf auswerten"
        [ "$exe" = sponsorenlauf-batch ] && description="Sponsorenlauf auswerten – Kommandozeile für Skripte"
        sed -e "s|@ICON_PATH@|$ti_here/sponsorenlauf.ico|" \
            -e "s|@MANIFEST_PATH@|$ti_here/sponsorenlauf.manifest|" \
            -e "s|@PROJECT_VERSION_MAJOR@|$major|g; s|@PROJECT_VERSION_MINOR@|$minor|g" \
            -e "s|@PROJECT_VERSION_PATCH@|$patch|g; s|@PROJECT_VERSION@|$version|g" \
            -e "s|@SPONSORENLAUF_FILE_DESCRIPTION@|$description|" \
            -e "s|@SPONSORENLAUF_EXE_NAME@|$exe.exe|" \
            "$ti_here/sponsorenlauf.rc.in" >"$build/$exe.rc" || return 1
        if grep -q '@[A-Z_]*@' "$build/$exe.rc"; then
            echo "test-installer: the resource script has placeholders the test does not fill" >&2
            return 1
        fi
        x86_64-w64-mingw32-windres "$build/$exe.rc" -O coff -o "$build/$exe.res.o" || return 1
        x86_64-w64-mingw32-g++-posix -municode -static -O2 -o "$bundle/$exe.exe" \
            "$build/fake.cpp" "$build/$exe.res.o" -lversion || return 1
    done
    echo "stands in for Qt's platform plugin" >"$bundle/platforms/qwindows.dll"
    echo "# Handbuch" >"$bundle/handbuch/Einführung.md"
    cp /usr/share/common-licenses/GPL-3 "$bundle/LICENSE.txt"
}

# ti_build_setup BUNDLE SETUP VERSION: the command line scripts/build-windows.sh uses. makensis on
# Linux takes its options with "-", not "/".
ti_build_setup() {
    makensis -V2 -DVERSION="$3" -DBUNDLE="$1" -DOUTFILE="$2" -DLICENSE_FILE="$1/LICENSE.txt" \
        "$ti_here/sponsorenlauf.nsi" >"$ti_work/makensis.log" 2>&1 || {
        cat "$ti_work/makensis.log" >&2
        return 1
    }
}

# The files of a bundle, relative, one a line.
ti_files_of() { (cd "$1" && find . ! -type d -printf '%P\n' | LC_ALL=C sort); }

ti_check_installed() {
    local setup_version="$1" bundle="$2" instdir="$3"
    local name absent=0
    for name in sponsorenlauf.exe sponsorenlauf-batch.exe platforms/qwindows.dll Uninstall.exe; do
        ti_check "installed: $name" test -f "$instdir/$name"
    done
    if [ -n "$bundle" ]; then
        while IFS= read -r name; do
            [ -f "$instdir/$name" ] || { absent=$((absent + 1)) && echo "# not installed: $name"; }
        done < <(ti_files_of "$bundle")
        ti_same "every file of the bundle is installed" "$absent" 0
    fi

    local key="$ti_uninstall_key"
    ti_same "Apps & Features: DisplayName" "$(ti_reg "$key" DisplayName)" "$ti_product"
    if [ -n "$setup_version" ]; then
        ti_same "Apps & Features: DisplayVersion" "$(ti_reg "$key" DisplayVersion)" "$setup_version"
    else
        ti_check "Apps & Features: DisplayVersion" test -n "$(ti_reg "$key" DisplayVersion)"
    fi
    ti_same "Apps & Features: Publisher" "$(ti_reg "$key" Publisher)" "$ti_product"
    ti_same "Apps & Features: InstallLocation" "$(ti_reg "$key" InstallLocation)" "$ti_instdir_win"
    ti_same "Apps & Features: DisplayIcon" "$(ti_reg "$key" DisplayIcon)" "$ti_instdir_win\\sponsorenlauf.exe,0"
    ti_same "Apps & Features: UninstallString" "$(ti_reg "$key" UninstallString)" "\"$ti_instdir_win\\Uninstall.exe\""
    ti_same "Apps & Features: QuietUninstallString" "$(ti_reg "$key" QuietUninstallString)" \
        "\"$ti_instdir_win\\Uninstall.exe\" /S"
    ti_same "Apps & Features: NoModify" "$(ti_reg "$key" NoModify)" 0x1
    ti_same "Apps & Features: NoRepair" "$(ti_reg "$key" NoRepair)" 0x1
    # The size in KB, as the files take it (du counts KiB too, rounding up per file).
    local size kb
    size="$(ti_reg "$key" EstimatedSize)"
    kb="$(du -sk "$instdir" | cut -f1)"
    if [[ "$size" =~ ^0x[0-9a-fA-F]+$ ]] && [ $((size)) -gt $((kb / 2)) ] && [ $((size)) -le $((kb * 2)) ]; then
        ti_ok "Apps & Features: EstimatedSize $((size)) KB (du: $kb KB)"
    else
        ti_not_ok "Apps & Features: EstimatedSize '$size' for $kb KB on disk"
    fi

    ti_same ".sponsorenlauf names the file type" "$(ti_reg 'HKLM\Software\Classes\.sponsorenlauf' '')" "$ti_progid"
    ti_same "file type described" "$(ti_reg "HKLM\\Software\\Classes\\$ti_progid" '')" "Sponsorenlauf-Veranstaltung"
    ti_same "file type opens with the program" \
        "$(ti_reg "HKLM\\Software\\Classes\\$ti_progid\\shell\\open\\command" '')" \
        "\"$ti_instdir_win\\sponsorenlauf.exe\" \"%1\""
    ti_same "file type icon" "$(ti_reg "HKLM\\Software\\Classes\\$ti_progid\\DefaultIcon" '')" \
        "$ti_instdir_win\\sponsorenlauf.exe,0"

    ti_check "start menu shortcut" test -f "$ti_start_menu/$ti_product.lnk"
    ti_check "desktop shortcut (ticked by default)" test -f "$ti_desktop/$ti_product.lnk"
}

# Checks of the stand-in programs only: their resources, and Explorer's way of opening a file.
ti_check_fake_programs() {
    local setup_version="$1" out event='C:\users\Public\Test Veranstaltung.sponsorenlauf'
    out="$(wine "$ti_instdir_win\\sponsorenlauf-batch.exe" 2>/dev/null | tr -d '\r')"
    ti_check "resources: description with umlauts and dash" \
        grep -qxF "FileDescription=Sponsorenlauf auswerten – Kommandozeile für Skripte" <<<"$out"
    ti_check "resources: file version $setup_version" grep -qxF "FileVersion=$setup_version" <<<"$out"
    ti_check "resources: product name" grep -qxF "ProductName=$ti_product" <<<"$out"
    ti_check "resources: original file name" grep -qxF "OriginalFilename=sponsorenlauf-batch.exe" <<<"$out"
    ti_check "manifest: UTF-8 is the program's code page" grep -qxF "acp=65001" <<<"$out"
    ti_check "resources: icon" grep -qxF "icon=yes" <<<"$out"

    # What a double click does: the shell looks the type up and runs its command.
    : >"$(ti_unix_path "$event")"
    ti_wine start /wait "$event"
    ti_same "an event file opens in the program, its path quoted" \
        "$(tr -d '\r' <"$(ti_unix_path "$event")")" "opened $event"
}

ti_check_uninstalled() {
    local bundle="$1" instdir="$2" user_file="$3" left
    ti_check "user's file in the install folder survives" test -f "$instdir/$user_file"
    left="$(cd "$instdir" 2>/dev/null && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort | tr '\n' ' ')"
    ti_same "only the user's file is left in the install folder" "$left" "$user_file "
    ti_check "Apps & Features entry removed" ti_reg_key_absent "$ti_uninstall_key"
    ti_check "file type removed" ti_reg_key_absent "HKLM\\Software\\Classes\\$ti_progid"
    ti_check "start menu shortcut removed" test ! -e "$ti_start_menu/$ti_product.lnk"
    ti_check "desktop shortcut removed" test ! -e "$ti_desktop/$ti_product.lnk"
}

# ti_test_setup SETUP VERSION [BUNDLE]: install, check, uninstall, check, in the prepared prefix.
# VERSION may be empty (then only its presence is checked); with BUNDLE every file is checked.
ti_test_setup() {
    local setup="$1" version="$2" bundle="${3:-}"
    local instdir old_bundle="$ti_work/old-bundle" old_setup="$ti_work/Sponsorenlauf-Setup-0.9.0.exe"
    instdir="$(ti_unix_path "$ti_instdir_win")"
    ti_start_menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
    ti_desktop="$WINEPREFIX/drive_c/users/Public/Desktop"

    # An older version with a file the new one no longer has: installing over it must not
    # leave that file behind where no uninstaller knows it.
    if ti_make_fake_bundle "$old_bundle" 0.9.0 && echo "old" >"$old_bundle/platforms/veraltet.dll" &&
        ti_build_setup "$old_bundle" "$old_setup" 0.9.0; then
        ti_check "older version installs silently" ti_wine "$old_setup" /S
    else
        ti_not_ok "older version built"
    fi

    ti_check "setup runs silently over it" ti_wine "$setup" /S
    ti_check "the older version's own file is gone" test ! -e "$instdir/platforms/veraltet.dll"
    ti_check_installed "$version" "$bundle" "$instdir"
    [ -z "$bundle" ] || [ "$bundle" != "${ti_fake_bundle:-}" ] || ti_check_fake_programs "$version"

    local user_file="meine.sponsorenlauf"
    echo "Veranstaltung des Benutzers" >"$instdir/$user_file"
    ti_check "uninstaller runs silently" ti_wine "$ti_instdir_win\\Uninstall.exe" /S
    ti_check_uninstalled "$bundle" "$instdir" "$user_file"
    ti_same "the file type key is gone with its extension" \
        "$(ti_reg_key_exists 'HKLM\Software\Classes\.sponsorenlauf' && echo present || echo absent)" absent

    # Again into the folder holding the user's file; meanwhile another program takes the
    # extension, which the uninstaller must then leave alone.
    ti_check "setup installs again into the folder with the user's file" ti_wine "$setup" /S
    ti_check "installed again: sponsorenlauf.exe" test -f "$instdir/sponsorenlauf.exe"
    wine reg add 'HKLM\Software\Classes\.sponsorenlauf' /ve /d Anderes.Programm /f >/dev/null 2>&1
    ti_check "uninstaller runs silently again" ti_wine "$ti_instdir_win\\Uninstall.exe" /S
    ti_check_uninstalled "$bundle" "$instdir" "$user_file"
    ti_same "another program's claim on .sponsorenlauf is kept" \
        "$(ti_reg 'HKLM\Software\Classes\.sponsorenlauf' '')" Anderes.Programm
    ti_same "the user's file is unchanged" "$(cat "$instdir/$user_file")" "Veranstaltung des Benutzers"
}

ti_main() {
    local setup="" bundle="" version=""
    if [ "${1:-}" = "--setup" ]; then
        setup="${2:?--setup needs the setup program}"
        bundle="${3:-}"
        version="${4:-}"
    elif [ $# -gt 0 ]; then
        bundle="$1"
        version="${2:-0.0.0}"
    fi
    ti_prepare || {
        echo "test-installer: could not prepare Wine" >&2
        exit 1
    }
    if [ -z "$setup" ]; then
        if [ -z "$bundle" ]; then
            version=1.2.3
            ti_fake_bundle="$ti_work/bundle"
            bundle="$ti_fake_bundle"
            ti_make_fake_bundle "$bundle" "$version" || exit 1
        fi
        setup="$ti_work/Sponsorenlauf-Setup-$version.exe"
        ti_build_setup "$bundle" "$setup" "$version" || exit 1
    fi
    ti_test_setup "$setup" "$version" "$bundle"
    ti_summary
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -uo pipefail
    ti_main "$@"
fi
