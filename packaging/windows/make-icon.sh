#!/usr/bin/env bash
# Builds the Windows icon (installer, uninstaller and the programs' own icon) from the committed
# PNG sizes. The .ico is committed too, so the Windows build needs no ImageMagick; run this again
# only after packaging/render-icons.sh has drawn new PNGs.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
icons="$here/../icons"
sizes=(16 24 32 48 64 128 256)
pngs=()
for size in "${sizes[@]}"; do
    pngs+=("$icons/sponsorenlauf-$size.png")
done
# Each size as drawn, never rescaled; 32-bit colour keeps the alpha edges. ImageMagick stores
# the 256 picture PNG-compressed, as Windows expects for that size.
convert "${pngs[@]}" -alpha on -depth 8 "$here/sponsorenlauf.ico"
