#!/usr/bin/env bash
# Makes the pictures of the program in docs/ again, from the programs as they are built:
# - screenshot.png: the window with a small school run's event open (its name in the title bar),
#   after a second lap file was added through the real open dialog; open-dialog.png, that
#   dialog; menue-datei.png, the menu "Datei" open. The real program under Xvfb with the
#   Openbox window manager (for the title bars), driven by the keyboard and the mouse
#   (xdotool), photographed with ImageMagick's import.
# - anzeige-zuschauer.png and the pictures of the dialogs: bench's make_screenshots renders them
#   offscreen from the large synthetic event, saved as an event file with its title;
#   fenster-mit-menue.png: the real program with that event file open, under Xvfb as above.
# Installs xvfb, openbox, xdotool and imagemagick when they are missing (apt-get; as root, or through
# sudo). Run from anywhere after building build/ (the window, sponsorenlauf-batch and
# make_screenshots); another build folder can be given as the first argument.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
program="$build/app/sponsorenlauf"
batch="$build/batch/sponsorenlauf-batch"
renderer="$build/bench/make_screenshots"
for tool in "$program" "$batch" "$renderer"; do
    [ -x "$tool" ] || { echo "missing: $tool (build it first)" >&2; exit 1; }
done

missing=()
command -v xvfb-run >/dev/null || missing+=(xvfb)
command -v openbox >/dev/null || missing+=(openbox)
command -v xdotool >/dev/null || missing+=(xdotool)
command -v import >/dev/null || missing+=(imagemagick)
if [ ${#missing[@]} -gt 0 ]; then
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

scratch="$(mktemp -d /tmp/sponsorenlauf.XXXXXX)"
trap 'rm -rf "$scratch"' EXIT
# The club's folder is the home folder the open dialog starts in; the program's settings
# (recent events, folders, texts) stay in it too.
work="$scratch/verein"
mkdir -p "$work"

printf '%s\r\n' \
    '0042   12:03:45   A' '0007   12:04:10   A' '0113   12:04:31   A' '0042   12:07:02   A' \
    '0007   12:08:15   A' '0113   12:09:40   A' '0042   12:10:20   A' '0007   12:12:05   A' \
    '0042   12:13:44   A' '0113   12:15:02   A' '0256   12:15:30   A' '0007   12:16:01   A' \
    >"$work/station1.txt"
printf '%s\r\n' '0042   12:05:20   B' '0007   12:06:11   B' '0256   12:18:42   B' '0042   12:08:49   B' \
    >"$work/station2.txt"
printf '%s\r\n' 'Nr;Name;Vorname;Klasse' '7;Berg;Anna;5a' '42;Klein;Ben;6b' '113;Roth;Clara;5a' \
    '256;Sommer;David;6b' >"$work/teilnehmer.csv"
printf '%s\r\n' 'Nr;Sponsor;Betrag je Runde;Festbetrag' '7;Oma Berg;1,50;' '42;Bäckerei Sonne;;20,00' \
    '113;Familie Roth;2,00;' >"$work/sponsoren.csv"
event="$work/lindenschule.sponsorenlauf"
"$batch" --new-event "$event" --title "Sponsorenlauf der Lindenschule 2026" --date "12. Juni 2026" \
    --participants "$work/teilnehmer.csv" --sponsors "$work/sponsoren.csv" "$work/station1.txt"

cat >"$scratch/drive.sh" <<DRIVE
#!/usr/bin/env bash
set -euo pipefail
export HOME="$work" XDG_CONFIG_HOME="$work/.config"
openbox & wm=\$!
sleep 1
"$program" "$event" & app=\$!
sleep 3
window=\$(xdotool search --name 'Auswertung Sponsorenlauf' | head -n 1)
xdotool windowfocus --sync "\$window"
xdotool key ctrl+o     # "Datei hinzufügen…"
sleep 1.5
dialog=\$(xdotool search --name 'Rundendatei hinzufügen' | head -n 1)
xdotool windowfocus --sync "\$dialog"
import -frame -window "\$dialog" "$root/docs/open-dialog.png"
xdotool type --delay 20 "station2.txt"
xdotool key Return
sleep 1.5
import -frame -window "\$window" "$root/docs/screenshot.png"
xdotool mousemove --window "\$window" 25 10 click 1   # the menu "Datei"
sleep 1
import -window root "$scratch/menu.png"
kill \$app \$wm
DRIVE
chmod +x "$scratch/drive.sh"
xvfb-run -a -s "-screen 0 1024x900x24" "$scratch/drive.sh"
# The window and its open menu, without the empty screen around them.
convert "$scratch/menu.png" -trim +repage "$root/docs/menue-datei.png"
echo "written: $root/docs/screenshot.png $root/docs/open-dialog.png $root/docs/menue-datei.png"

large="$work/lindenschule-gross.sponsorenlauf"
"$renderer" "$root/docs" "$large"
cat >"$scratch/large.sh" <<DRIVE
#!/usr/bin/env bash
set -euo pipefail
export HOME="$work" XDG_CONFIG_HOME="$work/.config"
openbox & wm=\$!
sleep 1
"$program" "$large" & app=\$!
sleep 15   # 600,000 passages to read
window=\$(xdotool search --name 'lindenschule-gross' | head -n 1)
import -frame -window "\$window" "$root/docs/fenster-mit-menue.png"
kill \$app \$wm
DRIVE
chmod +x "$scratch/large.sh"
xvfb-run -a -s "-screen 0 1024x900x24" "$scratch/large.sh"
echo "written: $root/docs/fenster-mit-menue.png"
