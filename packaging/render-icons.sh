#!/usr/bin/env bash
# Renders the PNG sizes of the program icon from packaging/icons/sponsorenlauf.svg. The PNGs are
# committed, so neither the build nor the package needs this script or rsvg-convert
# (librsvg2-bin); run it again only after the drawing changes.
set -euo pipefail
icons="$(cd "$(dirname "$0")" && pwd)/icons"
for size in 16 24 32 48 64 128 256; do
    rsvg-convert --width "$size" --height "$size" --output "$icons/sponsorenlauf-$size.png" "$icons/sponsorenlauf.svg"
done
