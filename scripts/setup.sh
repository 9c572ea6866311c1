#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The TEVRAN developers

# Installs the Debian packages that building, testing, benchmarking and
# running TEVRAN need, and only those that are missing.
#   scripts/setup.sh          build, tests, benchmarks, the program
#   scripts/setup.sh --fuzz   the same, plus clang and libFuzzer
#   scripts/setup.sh --windows  the same, plus scripts/windows/packages
set -eu

PACKAGES="
    g++ make cmake ninja-build pkg-config clang-format
    qt6-base-dev libgl-dev qt6-translations-l10n
    fonts-liberation
    libbenchmark-dev python3 libx11-dev libxtst-dev libxdamage-dev libxext-dev
    xvfb xauth xdotool xclip x11-utils imagemagick librsvg2-bin groff-base
    desktop-file-utils appstream
    dbus-daemon at-spi2-core python3-pyatspi
    dpkg-dev file lintian devscripts
"
if [ "${1:-}" = "--fuzz" ]; then
    PACKAGES="$PACKAGES clang libclang-rt-14-dev"
fi
if [ "${1:-}" = "--windows" ]; then
    PACKAGES="$PACKAGES $(grep -v '^#' "$(dirname "$0")/windows/packages")"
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
