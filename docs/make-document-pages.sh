#!/usr/bin/env bash
# Makes docs/urkunde.png and docs/sponsorenbrief.png: the first page of each document of the
# test samples (tests/documents/samples.cpp), rendered by pdftoppm (poppler-utils). Run after
# building build/tests/documents/render_samples; another build folder can be given as the
# first argument.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-$root/build}/tests/documents/render_samples"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$program" "$work/urkunden.pdf" "$work/sponsorenbriefe.pdf"
pdftoppm -png -r 60 -f 1 -l 1 -singlefile "$work/urkunden.pdf" "$root/docs/urkunde"
pdftoppm -png -r 60 -f 1 -l 1 -singlefile "$work/sponsorenbriefe.pdf" "$root/docs/sponsorenbrief"
