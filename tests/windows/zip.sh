#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The TEVRAN developers

# The zip holds TEVRAN.exe and, beside it, the LISANSLAR folder of the build: TEVRAN's GPL, Qt's
# LGPL, the licence of every library the static Qt holds, and the note on where the source is.
#   zip.sh BUILD_FOLDER ZIP
set -euo pipefail
BUILD=$1 ZIP=$2
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

for f in KAYNAK.TXT TEVRAN-GPL-3.0.txt LICENSES-LGPL-3.0-only.txt OKUBENI-QT.TXT \
    freetype-LICENSE.txt harfbuzz-ng-COPYING.txt libpng-LICENSE.txt pcre2-LICENCE.txt \
    zlib-LICENSE.txt mingw-w64-copyright.txt; do
    [ -s "$BUILD/LISANSLAR/$f" ] || fail "LISANSLAR has no $f"
done
grep -q 'GNU GENERAL PUBLIC LICENSE' "$BUILD/LISANSLAR/TEVRAN-GPL-3.0.txt" || fail "TEVRAN's GPL"
grep -q 'GNU LESSER GENERAL PUBLIC LICENSE' "$BUILD/LISANSLAR/LICENSES-LGPL-3.0-only.txt" ||
    fail "Qt's LGPL"
grep -q 'apt-get source qt6-base=' "$BUILD/LISANSLAR/KAYNAK.TXT" ||
    fail "KAYNAK.TXT does not say where Qt's source is"

expected=$( (
    echo TEVRAN.exe
    cd "$BUILD" && find LISANSLAR -type f
) | LC_ALL=C sort)
listed=$(cmake -E tar tf "$ZIP" | LC_ALL=C sort)
[ "$listed" = "$expected" ] || fail "the zip holds:"$'\n'"$listed"$'\n'"not:"$'\n'"$expected"
(cd "$WORK" && cmake -E tar xf "$ZIP")
while IFS= read -r f; do
    cmp -s "$WORK/$f" "$BUILD/$f" || fail "$f in the zip differs from the build's"
done <<<"$expected"
echo "the zip holds TEVRAN.exe and $(($(wc -l <<<"$expected") - 1)) files of LISANSLAR"
