#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The TEVRAN developers

# Installs the Debian packages that building, testing, benchmarking and
# running TEVRAN need, and only those that are missing.
#   scripts/setup.sh          build, tests, benchmarks, the program
#   scripts/setup.sh --fuzz   the same, plus clang and libFuzzer
#   scripts/setup.sh --windows  the same, plus the Windows build's (windows.txt)
#   scripts/setup.sh --bench  the same, plus what `make bench` alone needs
# The packages are listed in scripts/packages/, one file a kind of build.
set -eu
LISTS="$(dirname "$0")/packages"

# The packages of a list whose purpose is one of the given ones.
packages_of() { # list purpose...
    list=$1
    shift
    awk -v wanted=" $* " '!/^[[:space:]]*(#|$)/ && index(wanted, " " $2 " ") { print $1 }' \
        "$LISTS/$list"
}

PACKAGES=$(packages_of linux.txt build check develop)
if [ "${1:-}" = "--fuzz" ]; then
    PACKAGES="$PACKAGES $(packages_of linux.txt fuzz)"
fi
if [ "${1:-}" = "--bench" ]; then
    PACKAGES="$PACKAGES $(packages_of linux.txt bench)"
fi
if [ "${1:-}" = "--windows" ]; then
    PACKAGES="$PACKAGES $(packages_of windows.txt windows)"
fi
if [ -z "$PACKAGES" ]; then
    echo "Paket listesi okunamadı: $LISTS" >&2
    exit 1
fi

if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
    echo "Bu sistemde apt yok. Şu paketleri (ya da dağıtımınızdaki karşılıklarını) kurun:" >&2
    echo $PACKAGES >&2
    exit 1
fi

missing=""
for p in $PACKAGES; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
    [ "$status" = "installed" ] || missing="$missing $p"
done

[ -z "$missing" ] && exit 0

echo "Eksik paketler kuruluyor:$missing"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# shellcheck disable=SC2086
$SUDO apt-get install -y -q --no-install-recommends $missing
