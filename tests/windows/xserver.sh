#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The TEVRAN developers

# The X server that every Windows test under Wine shares, started before them and stopped
# after them (ctest fixtures):
#   xserver.sh start ROOT   makes the Wine prefix, starts Xvfb with a Turkish keyboard layout
#   xserver.sh stop ROOT    ends the prefix's Windows programs and the X server
# Wine opens its X display once per prefix session, so the tests share one server rather than
# starting one each; it writes ROOT/display, which wine.sh hands to every program it runs.
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
action=$1
# shellcheck source=wine.sh
source "$HERE/wine.sh" "$2"

stop() {
    timeout 30 "$WINESERVER" -k 2>/dev/null || true
    if [ -f "$WINE_ROOT/xvfb.pid" ]; then
        kill "$(cat "$WINE_ROOT/xvfb.pid")" 2>/dev/null || true
    fi
    rm -f "$WINE_ROOT/display" "$WINE_ROOT/xvfb.pid"
}

start() {
    stop
    command -v Xvfb >/dev/null || {
        echo "Xvfb yok: scripts/setup.sh --windows çalıştırın" >&2
        exit 1
    }
    local n pid display=""
    unset DISPLAY
    # Display numbers of their own, apart from the Linux end-to-end tests'.
    for n in $(seq 160 199); do
        if [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; then continue; fi
        # -noreset: otherwise the server resets, and forgets the keyboard layout, whenever its
        # last client leaves. Its output goes to a file, so that ctest does not wait for it.
        setsid Xvfb ":$n" -screen 0 1280x1024x24 -dpi 96 -nolisten tcp -noreset \
            </dev/null >"$WINE_ROOT/xvfb.log" 2>&1 &
        pid=$!
        for _ in $(seq 50); do
            [ -e "/tmp/.X11-unix/X$n" ] && break
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        if kill -0 "$pid" 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ]; then
            echo "$pid" >"$WINE_ROOT/xvfb.pid"
            display=:$n
            break
        fi
    done
    [ -n "$display" ] || {
        echo "no free X display for the Wine tests" >&2
        exit 1
    }
    export DISPLAY=$display
    # With a US layout Wine turns every Turkish letter that xdotool types into one; with the
    # Turkish layout each has a key of its own and arrives as typed. Wine reads the layout
    # when its X driver starts, so it is set before any Windows program runs.
    setxkbmap -layout tr
    setxkbmap -query | grep -q '^layout: *tr$' || {
        echo "setxkbmap could not set the Turkish layout" >&2
        exit 1
    }
    echo "$DISPLAY" >"$WINE_ROOT/display"
    echo "Wine prefix $WINEPREFIX, X server $DISPLAY"
}

case $action in
start) start ;;
stop) stop ;;
*)
    echo "usage: xserver.sh start|stop ROOT" >&2
    exit 2
    ;;
esac
