#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The TEVRAN developers

# Two builds of what the Windows build hands out, each from a copy of the tree of its own (with
# the copy's file times, as two clones have) in a folder of its own, the second under umask 002:
# TEVRAN.exe, the installer and the zip must be the same bytes.
#   reproducible.sh SOURCE QT_PREFIX VERSION
set -euo pipefail
SOURCE=$1 QT=$2 VERSION=$3
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-4}

for place in first second/place; do
    mask=022
    [ "$place" = first ] || mask=002
    src=$WORK/$place/src build=$WORK/$place/build
    mkdir -p "$src"
    tar -C "$SOURCE" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$src" -xmf -
    (
        umask "$mask"
        unset SOURCE_DATE_EPOCH
        "$QT/bin/qt-cmake" -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DBUILD_TESTING=OFF -DQT_CHAINLOAD_TOOLCHAIN_FILE="$src/cmake/mingw64-toolchain.cmake" &&
            cmake --build "$build" -j "$jobs" --target tevran_windows
    ) >"$WORK/log" 2>&1 || {
        tail -n 40 "$WORK/log" >&2
        fail "the build in $build"
    }
    # The second copy's files are younger than the first's.
    sleep 1
done
for f in TEVRAN.exe "TEVRAN-$VERSION-kurulum.exe" "TEVRAN-$VERSION-windows.zip"; do
    cmp "$WORK/first/build/$f" "$WORK/second/place/build/$f" ||
        fail "two builds in two folders gave two different $f"
    echo "the same bytes: $f ($(stat -c %s "$WORK/first/build/$f") bytes)"
done
