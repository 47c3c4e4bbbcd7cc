#!/usr/bin/env bash
# Makes docs/windows.png: the Windows build, installed by its setup into a throwaway Wine prefix,
# started under Xvfb with two small lap files imported through its open dialog, beside the menu
# "Datei" and the open dialog itself. Needs xvfb-run, xdotool and imagemagick; run after
# scripts/build-windows.sh. Also writes the three single pictures into build-windows/screens/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
version="$(sed -n 's/^project(sponsorenlauf VERSION \([0-9.]*\) .*/\1/p' "$root/CMakeLists.txt")"
setup="$root/dist/Sponsorenlauf-Setup-$version.exe"
[ -f "$setup" ] || { echo "make-windows-screenshot: run scripts/build-windows.sh first" >&2; exit 1; }
work="$(mktemp -d)"
screens="$root/build-windows/screens"
mkdir -p "$screens"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEARCH=win64
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT

printf '%s\r\n' \
    '0042   12:03:45   A' '0007   12:04:10   A' '0113   12:04:31   A' '0042   12:07:02   A' \
    '0007   12:08:15   A' '0113   12:09:40   A' '0042   12:10:20   A' '0007   12:12:05   A' \
    '0042   12:13:44   A' '0113   12:15:02   A' '0256   12:15:30   A' '0007   12:16:01   A' \
    >"$work/station1.txt"
printf '%s\r\n' '0042   12:05:20   B' '0007   12:06:11   B' '0256   12:18:42   B' '0042   12:08:49   B' \
    >"$work/station2.txt"

cat >"$work/drive.sh" <<DRIVE
#!/usr/bin/env bash
set -euo pipefail
wine wineboot -i >/dev/null 2>&1
wineserver -w
wine "$setup" /S >/dev/null 2>&1
wineserver -w
wine "C:\\\\Program Files\\\\Sponsorenlauf\\\\sponsorenlauf.exe" >"$work/app.log" 2>&1 &
for _ in \$(seq 60); do
    window=\$(xdotool search --name '^Auswertung Sponsorenlauf\$' 2>/dev/null | head -n 1 || true)
    [ -n "\$window" ] && break
    sleep 1
done
[ -n "\$window" ] || { echo "the window did not open" >&2; exit 1; }
sleep 3
shot="$screens/open-dialog.png"
for file in 'Z:$work/station1.txt' 'Z:$work/station2.txt'; do
    xdotool windowactivate --sync "\$window" key space   # "Datei hinzufügen" has the focus at start
    sleep 3
    if [ -n "\$shot" ]; then
        import -window root "\$shot"
        shot=
    fi
    xdotool type --delay 30 "\${file//\\//\\\\}"
    xdotool key Return
    sleep 2
done
import -window root "$screens/window.png"
xdotool windowactivate --sync "\$window" key alt+d   # the menu "Datei"
sleep 2
import -window root "$screens/menu.png"
xdotool key Escape
DRIVE
chmod +x "$work/drive.sh"
xvfb-run -a -s "-screen 0 1024x768x24" "$work/drive.sh"
# One picture for the handbook: the window with its listing, the menu, the open dialog.
convert "$screens/window.png" -crop 700x560+0+0 +repage "$work/a.png"
convert "$screens/menu.png" -crop 700x560+0+0 +repage "$work/b.png"
convert "$screens/open-dialog.png" -crop 700x560+0+0 +repage "$work/c.png"
convert "$work/a.png" "$work/b.png" "$work/c.png" -bordercolor white -border 6 +append -resize 1800x \
    "$root/docs/windows.png"
echo "written: $root/docs/windows.png"
