#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The TEVRAN developers

# Renders the icon's pictures from icons/tevran.svg: the PNGs the program and the desktop
# use, and the Windows icon file with 16, 24, 32 and 48 pixels, each in 16 and in 256
# colours, and 256 pixels in full colour. The results are committed, so a build needs neither tool; run this again
# after changing the SVG.
#   needs: rsvg-convert (Debian librsvg2-bin) and convert, identify (Debian imagemagick)
set -eu
cd "$(dirname "$0")"

for tool in rsvg-convert convert identify; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "make-icons.sh: '$tool' yok (Debian: librsvg2-bin, imagemagick)." >&2
        exit 1
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each size is drawn from the vector source rather than scaled from a larger picture, so
# the small ones stay sharp. Everything is written to a temporary folder first and moved
# into place only when all of it succeeded.
for n in 16 24 32 48 256; do
    rsvg-convert --width "$n" --height "$n" --format png \
        --output "$work/tevran-$n.png" icons/tevran.svg
done

# A palette of at most 16 colours gives a 4-bit picture in the icon file, at most 256 an
# 8-bit one; transparency goes into the icon's mask. The 4-bit pictures' edges are made wholly
# clear or wholly opaque first: with a soft edge the palette has no room for clear, and the
# disc would stand on an opaque square. The 256-pixel picture, last, is what Windows scales
# for large icons and the Explorer's views.
set --
for n in 16 24 32 48; do
    set -- "$@" "(" "$work/tevran-$n.png" -channel A -threshold 50% +channel -colors 16 ")" \
        "(" "$work/tevran-$n.png" -colors 256 ")"
done
convert "$@" "$work/tevran-256.png" "$work/tevran.ico"

# The icon file must hold exactly the eight pictures, in this order.
expected="16x16 4
16x16 8
24x24 4
24x24 8
32x32 4
32x32 8
48x48 4
48x48 8
256x256 8"
actual=$(identify -format '%wx%h %z\n' "$work/tevran.ico")
if [ "$actual" != "$expected" ]; then
    echo "make-icons.sh: tevran.ico beklenen dokuz resmi tutmuyor:" >&2
    echo "$actual" >&2
    exit 1
fi

for n in 16 24 32 48 256; do
    mv "$work/tevran-$n.png" "icons/tevran-$n.png"
done
mv "$work/tevran.ico" tevran.ico
echo "icons/tevran-{16,24,32,48,256}.png and tevran.ico written."
