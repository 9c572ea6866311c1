#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The TEVRAN developers

# Gathers the licences of what the static Qt puts into TEVRAN.exe, from the Debian source
# package it was built from, into the Qt install, where the Windows build takes them for the
# LISANSLAR folder beside the program:
#   scripts/windows/licences.sh PREFIX ORIG_TARBALL DEBIAN_TARBALL DEBIAN_VERSION
# Each part is listed only when the install really holds it (a bundled library, or the object
# file that a part's source is compiled into); OKUBENI-QT.TXT names each part, its licence and
# its file. Debian's copyright file of the package, which covers the whole source, goes too.
set -euo pipefail

PREFIX=$1 ORIG=$2 DEBIAN=$3 VERSION=$4
OUT=$PREFIX/tevran-licences
WORK=$(mktemp -d "$PREFIX/.licences.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
TOP=qtbase-everywhere-src-${VERSION%%+*}

# What shows that a part is built in | the part | its licence | its files in the source.
PARTS=(
    "|Qt 6 (Core, Gui, Widgets and the Windows platform and style)|LGPL-3.0-only (with the GPL-3.0 it builds on)|LICENSES/LGPL-3.0-only.txt LICENSES/GPL-3.0-only.txt"
    "libQt6BundledFreetype.a|FreeType 2|FTL or GPL-2.0-only; zlib, MIT|src/3rdparty/freetype/LICENSE.txt src/3rdparty/freetype/ZLIB-LICENSE.txt src/3rdparty/freetype/BDF-LICENSE.txt src/3rdparty/freetype/PCF-LICENSE.txt"
    "libQt6BundledHarfbuzz.a|HarfBuzz|MIT|src/3rdparty/harfbuzz-ng/COPYING"
    "libQt6BundledLibpng.a|libpng|libpng-2.0|src/3rdparty/libpng/LICENSE"
    "libQt6BundledPcre2.a|PCRE2 (and its SLJIT compiler)|BSD-3-Clause, BSD-2-Clause|src/3rdparty/pcre2/LICENCE src/3rdparty/pcre2/LICENCE-SLJIT"
    "libQt6BundledZLIB.a|zlib|Zlib|src/3rdparty/zlib/LICENSE"
    "libQt6Core.a:bignum.cc.obj|double-conversion|BSD-3-Clause|src/3rdparty/double-conversion/LICENSE"
    "libQt6Core.a:qcborstreamwriter.cpp.obj|TinyCBOR|MIT|src/3rdparty/tinycbor/LICENSE"
    "libQt6Core.a:qcryptographichash.cpp.obj|SHA-3 (Keccak, brg_endian)|CC0-1.0, BSD-2-Clause|src/3rdparty/sha3/CC0_LICENSE src/3rdparty/sha3/BRG_ENDIAN_LICENSE"
    "libQt6Core.a:qcryptographichash.cpp.obj|SHA-384 and SHA-512 (RFC 6234)|BSD-3-Clause|src/3rdparty/rfc6234/LICENSE"
    "libQt6Core.a:qcryptographichash.cpp.obj|BLAKE2|CC0-1.0 or Apache-2.0|src/3rdparty/blake2/COPYING"
    "libQt6Core.a:qeasingcurve.cpp.obj|Easing Equations by Robert Penner|BSD-3-Clause|src/3rdparty/easing/LICENSE"
    "libQt6Core.a:qhash.cpp.obj|SipHash|CC0-1.0|src/corelib/tools/LICENSE.siphash"
    "libQt6Core.a:qlocale.cpp.obj|Unicode Character Database and CLDR|Unicode-DFS-2016|src/corelib/text/UNICODE_LICENSE.txt"
    "libQt6Gui.a:md4c.c.obj|MD4C|MIT|src/3rdparty/md4c/LICENSE.md"
    "libQt6Gui.a:qcolorspace.cpp.obj|sRGB colour profile|ICC|src/3rdparty/icc/LICENSE.txt"
    "libQt6Gui.a:qgrayraster.c.obj|Anti-aliasing rasterizer from FreeType 2|FTL or GPL-2.0-only|src/3rdparty/freetype/LICENSE.txt"
    "libQt6Gui.a:qimagescale.cpp.obj|Smooth scaling (Imlib2)|BSD-2-Clause and Imlib2|src/gui/painting/QIMAGETRANSFORM_LICENSE.txt"
    "libQt6Gui.a:qregion.cpp.obj|X Server region helper|X11 and HPND|src/gui/painting/XCONSORTIUM_LICENSE.txt"
    "libQt6Gui.a:qfontsubset.cpp.obj|Adobe Glyph List For New Fonts|BSD-3-Clause|src/gui/text/AGLFN_LICENSE.txt"
)

built_in() {
    local mark=$1
    [ -z "$mark" ] && return 0
    case $mark in
    *:*) ar t "$PREFIX/lib/${mark%%:*}" 2>/dev/null | grep -qx "${mark#*:}" ;;
    *) [ -f "$PREFIX/lib/$mark" ] ;;
    esac
}

members=()
for part in "${PARTS[@]}"; do
    IFS='|' read -r _ _ _ files <<<"$part"
    for f in $files; do members+=("$TOP/$f"); done
done
# Each file once: tar looks for a member named twice a second time, and finds none.
mapfile -t members < <(printf '%s\n' "${members[@]}" | sort -u)
tar -xf "$ORIG" -C "$WORK" "${members[@]}"
tar -xf "$DEBIAN" -C "$WORK" debian/copyright

rm -rf "$OUT.new"
mkdir -p "$OUT.new"
{
    printf 'TEVRAN.exe içindeki Qt ve kütüphanelerinin lisansları\r\n'
    printf 'Licences of Qt and the libraries inside TEVRAN.exe\r\n\r\n'
    printf 'Qt %s, Debian qt6-base %s kaynak paketinden (source package).\r\n\r\n' \
        "${VERSION%%+*}" "$VERSION"
} >"$OUT.new/OKUBENI-QT.TXT"
for part in "${PARTS[@]}"; do
    IFS='|' read -r mark name licence files <<<"$part"
    built_in "$mark" || continue
    names=""
    for f in $files; do
        # One file per licence text, named after the part's folder in the Qt source.
        target=$(echo "$f" | sed 's|^src/3rdparty/||; s|^src/||; s|/|-|g')
        case $target in *.txt | *.TXT | *.md) ;; *) target=$target.txt ;; esac
        cp "$WORK/$TOP/$f" "$OUT.new/$target"
        names="$names $target"
    done
    printf '%s\r\n    %s:%s\r\n' "$name" "$licence" "$names" >>"$OUT.new/OKUBENI-QT.TXT"
done
cp "$WORK/debian/copyright" "$OUT.new/qt6-base-debian-copyright.txt"
printf '\r\nDebian copyright of the whole qt6-base source: qt6-base-debian-copyright.txt\r\n' \
    >>"$OUT.new/OKUBENI-QT.TXT"
# The version beside the folder, for the Windows build's note on the source.
echo "$VERSION" >"$PREFIX/tevran-licences.version"
rm -rf "$OUT"
mv "$OUT.new" "$OUT"
