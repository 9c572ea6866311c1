#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The TEVRAN developers

# Runs one case of the real TEVRAN.exe under Wine, in the X server and prefix that the Windows
# tests share (xserver.sh), typed into with xdotool on a Turkish keyboard layout:
#
#   e2e.sh ROOT PROGRAM CASE CONTACT
#
# ROOT is the build folder's Wine folder, PROGRAM TEVRAN.exe (or the installer, for the case
# "installer"), CASE one of the functions case_* in cases.sh, CONTACT the address in the
# window title. The helpers are the Linux end-to-end tests' (tests/e2e/harness.sh); only
# starting the program and giving a window the focus differ under Wine.
set -u

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=wine.sh
source "$HERE/wine.sh" "$1"
set +e +o pipefail
PROGRAM=$(realpath "$2") CASE=$3 CONTACT=$4
[ -f "$WINE_ROOT/display" ] || {
    echo "FAIL: the Wine tests' X server is not running (windows.xserver.start)" >&2
    exit 1
}
WORK=$(mktemp -d "$WINE_ROOT/e2e-$CASE.XXXXXX")
E2E_WAIT=${E2E_WAIT:-30}
source "$HERE/../e2e/harness.sh"
source "$HERE/cases.sh"
trap 'stop_program; rm -rf "$WORK"' EXIT

# On failure the screen is kept beside the prefix, to be looked at.
eval "harness_$(declare -f fail)"
fail() {
    import -window root "$WINE_ROOT/failed-$CASE.png" 2>/dev/null &&
        echo "screen: $WINE_ROOT/failed-$CASE.png" >&2
    harness_fail "$@"
}

# The program, started under Wine in the given folder. Wine gives the Windows program the
# Unix folder it was started in as its working folder, on drive Z:.
start_program() {
    local dir=$1
    shift
    (cd "$dir" && exec "$WINE" "$PROGRAM" "$@") >"$WORK/tevran.log" 2>&1 &
    APP_PID=$!
}

# Wine's windows take the X focus when asked directly; with no window manager the server's
# answer names Wine's own focus window, not the program's, so it is not compared.
focus_window() {
    local id=$1
    timeout 5 xdotool windowfocus "$id" 2>/dev/null
    sleep 0.3
}

# Waits until the file has kept the same bytes for a while, for steps whose outcome is not
# known in advance.
wait_file_settled() {
    local file=$1 last="" now deadline
    deadline=$(($(now_ms) + E2E_WAIT * 1000))
    while :; do
        now=$(cksum <"$file" 2>/dev/null)
        [ -n "$last" ] && [ "$now" = "$last" ] && return 0
        [ "$(now_ms)" -lt "$deadline" ] || fail "$file kept changing"
        last=$now
        sleep 0.5
    done
}

mkdir -p "$WORK/dict"
cd "$WORK/dict" || fail "cannot enter $WORK/dict"
declare -F "case_$CASE" >/dev/null || fail "no case '$CASE'"
"case_$CASE"
echo "case '$CASE': passed"
