#!/bin/sh
# Redraws the updater's images in resources/ from draw-art.c (cairo, pango,
# DejaVu fonts).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/draw-art" "$here/draw-art.c" $(pkg-config --cflags --libs pangocairo)
"$work/draw-art" "$here/../UpdaterBackground.png" "$here/../UpdaterButton.png" "$here/../UpdaterProgress.png"
