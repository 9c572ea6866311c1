#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The TEVRAN developers

# Keeps what debian/ says of the build's needs and of the project's addresses equal to where
# they are written once:
#   - Build-Depends in debian/control: the "build" packages of scripts/packages/linux.txt,
#     and its "check" packages marked <!nocheck>;
#   - Maintainer and Homepage in debian/control, and the Source of debian/copyright and of
#     .reuse/dep5: from the default of TEVRAN_DOMAIN in CMakeLists.txt.
#   scripts/debian-control.sh --check   shows what differs; fails when anything does
#   scripts/debian-control.sh --fix     writes the files anew
set -eu
cd "$(dirname "$0")/.."

mode=${1:-}
case "$mode" in --check | --fix) ;; *)
    echo "usage: $0 --check | --fix" >&2
    exit 2
    ;;
esac

domain=$(sed -n 's/^set(TEVRAN_DOMAIN "\([^"]*\)" CACHE .*/\1/p' CMakeLists.txt)
[ -n "$domain" ] || {
    echo "FAIL: no default of TEVRAN_DOMAIN in CMakeLists.txt" >&2
    exit 1
}
homepage="https://tevran.$domain/"
contact="TEVRAN <iletisim@$domain>"

# The field's lines, one package a line, in the order wrap-and-sort gives them.
build_depends() {
    echo ' debhelper-compat (= 13),'
    awk '!/^[[:space:]]*(#|$)/ {
            if ($2 == "build") print " " $1 ","
            else if ($2 == "check") print " " $1 " <!nocheck>,"
        }' scripts/packages/linux.txt | LC_ALL=C sort
}

# debian/control with its Build-Depends, Maintainer and Homepage as they should be.
control() {
    build_depends >"$work/build-depends"
    awk -v deps="$work/build-depends" -v homepage="$homepage" -v contact="$contact" '
        in_field && /^[ \t]/ { next }
        { in_field = 0 }
        /^Build-Depends:/ {
            print "Build-Depends:"
            while ((getline line < deps) > 0) print line
            in_field = 1
            next
        }
        /^Maintainer:/ { print "Maintainer: " contact; next }
        /^Homepage:/ { print "Homepage: " homepage; next }
        { print }' debian/control
}

# A copyright file (debian/copyright or .reuse/dep5) with its addresses as they should be.
copyright() {
    awk -v homepage="$homepage" -v contact="$contact" '
        /^Source:/ { print "Source: " homepage; next }
        /^Upstream-Contact:/ { print "Upstream-Contact: " contact; next }
        { print }' "$1"
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
control >"$work/control"
copyright debian/copyright >"$work/copyright"
copyright .reuse/dep5 >"$work/dep5"

differ=0
for pair in "control debian/control" "copyright debian/copyright" "dep5 .reuse/dep5"; do
    made=$work/${pair%% *}
    file=${pair#* }
    diff -u "$file" "$made" >"$work/diff" && continue
    if [ "$mode" = --fix ]; then
        cat "$made" >"$file"
        echo "written: $file"
    else
        cat "$work/diff" >&2
        echo "FAIL: $file differs from scripts/packages/linux.txt or TEVRAN_DOMAIN" \
            "(scripts/debian-control.sh --fix writes it)" >&2
        differ=1
    fi
done
[ "$differ" -eq 0 ] || exit 1
[ "$mode" = --check ] && echo "OK: debian/ agrees with the package list and the domain"
exit 0
