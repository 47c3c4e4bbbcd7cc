#!/usr/bin/env bash
# Makes docs/screenshot.png: the window after importing two small lap files through the real
# open dialog, driven by the keyboard under Xvfb; docs/open-dialog.png, that dialog; and
# docs/menue-datei.png, the menu "Datei". Needs xvfb-run, xdotool and imagemagick
# (the last two only for this script). Run from anywhere after building build/app/sponsorenlauf;
# another build folder can be given as the first argument.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-$root/build}/app/sponsorenlauf"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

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
"$program" & app=\$!
sleep 2
shot="$root/docs/open-dialog.png"
for file in "$work/station1.txt" "$work/station2.txt"; do
    xdotool key space      # "Datei hinzufügen" has the focus at start
    sleep 1.5
    if [ -n "\$shot" ]; then
        import -window root "\$shot"
        shot=
    fi
    xdotool type --delay 20 "\$file"
    xdotool key Return
    sleep 1
done
window=\$(xdotool search --name '^Auswertung Sponsorenlauf\$' | head -n 1)
import -window "\$window" "$root/docs/screenshot.png"
xdotool mousemove 25 8 click 1   # the menu "Datei"
sleep 1
import -window root -crop 645x515+0+0 "$root/docs/menue-datei.png"
kill \$app
DRIVE
chmod +x "$work/drive.sh"
xvfb-run -a -s "-screen 0 800x600x24" "$work/drive.sh"
echo "written: $root/docs/screenshot.png"
