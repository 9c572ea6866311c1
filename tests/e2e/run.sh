#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The TEVRAN developers

# Runs one end-to-end case: the real program in its own X server (xvfb-run), typed into with
# xdotool.
#
#   run.sh PROGRAM CASE CONTACT
#
# PROGRAM is the built tevran, CASE one of the functions case_* in cases.sh, CONTACT the
# address the build put into the window title. Exit status 0 passes, 1 fails, 77 skips (a
# tool is missing). CTest runs every case as e2e.CASE; by hand, for instance:
#
#   bash tests/e2e/run.sh build/app/tevran search iletisim@example.org
#
# E2E_KEY_DELAY (ms between keys, 40), E2E_WAIT (s for any one wait, 10) and E2E_LIMIT (s for
# the whole case, 45; five times that for the low-memory case) may be set to slow a case down
# for watching or to give a slow machine more time. The search case's screenshots (window.png,
# uyari.png) go into the case's own temporary folder, removed with it, or into the folder
# E2E_SHOTS names.
#
# The case runs in a session of its own, so that the X server, the program and every helper
# can be ended together by that session's process group, whatever state the case is left in.

set -u

E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
E2E_LIMIT=${E2E_LIMIT:-45} # seconds for one whole case, X server included

# Second stage, inside the X server: runs the case in its own folder.
run_in_x() {
    PROGRAM=$1 CASE=$2 CONTACT=$3 WORK=$4
    source "$E2E_DIR/harness.sh"
    source "$E2E_DIR/cases.sh"
    declare -F "case_$CASE" >/dev/null || fail "no case '$CASE'"
    # A server that does not answer on our display (another one was still shutting down on the
    # same number) is not the program's fault: the first stage tries another display.
    if ! timeout 5 xdotool getdisplaygeometry >/dev/null 2>&1; then
        echo "note: the X server on $DISPLAY does not answer" >&2
        exit 75
    fi
    # A case run again on another display starts from nothing.
    rm -rf "$WORK/dict" "$WORK/home" "$WORK/runtime" "$WORK/tevran.log"
    mkdir -p "$WORK/dict"
    cd "$WORK/dict" || fail "cannot enter $WORK/dict"
    "case_$CASE"
}

run_outer() {
    [ $# -eq 3 ] || {
        echo "usage: $0 PROGRAM CASE CONTACT" >&2
        exit 2
    }
    PROGRAM=$1 CASE=$2 CONTACT=$3
    # The low-memory case tries each of its limits several times.
    [ "$CASE" != lowmemory ] || E2E_LIMIT=$((E2E_LIMIT * 5))

    for tool in xvfb-run Xvfb xdotool xclip iconv setsid import convert; do
        if ! command -v "$tool" >/dev/null; then
            echo "SKIP: $tool is not installed (scripts/setup.sh installs it)" >&2
            exit 77
        fi
    done
    [ -x "$PROGRAM" ] || {
        echo "FAIL: no program at $PROGRAM" >&2
        exit 1
    }
    # The case runs the program from a folder of its own.
    PROGRAM=$(realpath "$PROGRAM")

    WORK=$(mktemp -d "${TMPDIR:-/tmp}/tevran-e2e.XXXXXX") || exit 1
    group=""

    # Ends every process of the case's session: a polite signal first so that the X server removes
    # its lock file, then for good.
    end_group() {
        [ -n "$group" ] || return 0
        kill -0 -- "-$group" 2>/dev/null || return 0
        kill -TERM -- "-$group" 2>/dev/null
        for _ in $(seq 30); do
            kill -0 -- "-$group" 2>/dev/null || return 0
            sleep 0.1
        done
        kill -KILL -- "-$group" 2>/dev/null
    }

    # The processes of the case's group that have not ended (zombies excluded).
    live_members() {
        ps -e -o pid=,pgid=,stat=,comm= 2>/dev/null |
            awk -v g="$group" '$2 == g && $3 !~ /^Z/ { printf "%s(%s) ", $4, $1 }'
    }

    finish() {
        end_group
        rm -rf "$WORK"
    }
    trap finish EXIT
    trap 'exit 1' INT TERM HUP

    # One run of the case in its own X server starting its search at display $1; sets rc.
    run_once() {
        setsid xvfb-run -n "$1" -a -s "-screen 0 1280x1024x24 -dpi 96" \
            bash "${BASH_SOURCE[0]}" --in-x "$PROGRAM" "$CASE" "$CONTACT" "$WORK" </dev/null &
        group=$!

        while kill -0 "$group" 2>/dev/null && [ "$(date +%s%3N)" -lt "$deadline" ]; do
            sleep 0.1
        done
        if kill -0 "$group" 2>/dev/null; then
            echo "FAIL: case '$CASE' did not finish within $E2E_LIMIT s" >&2
            end_group
            wait "$group" 2>/dev/null
            exit 1
        fi
        wait "$group"
        rc=$?

        # Nothing of the case may outlive it. xvfb-run signals its X server and returns without
        # waiting for it, so give the server a moment to end; whatever still runs after that is
        # ended with the group. Zombies are left to their new parent.
        for _ in $(seq 30); do
            [ -n "$(live_members)" ] || break
            sleep 0.1
        done
        if [ -n "$(live_members)" ]; then
            echo "note: ending processes the case left running: $(live_members)" >&2
            end_group
        fi
    }

    # Cases run side by side must not start their servers on the same display number: a server
    # still shutting down there can take the socket of the one starting. So each case starts
    # its search in a block of numbers chosen at random, at its own slot in the block
    # (E2E_SLOT, set by CTest), and xvfb-run -a moves on from a number that is taken.
    slot=${E2E_SLOT:-$(($(printf '%s' "$CASE" | cksum | cut -d' ' -f1) % 10))}
    start=$(date +%s%3N)
    deadline=$((start + E2E_LIMIT * 1000))
    rc=75
    for try in 1 2 3; do
        [ "$rc" -eq 75 ] || break
        [ "$try" -eq 1 ] || echo "note: trying another display (try $try)" >&2
        run_once $((1000 + RANDOM % 1400 * 20 + slot % 10 * 2))
    done
    [ "$rc" -ne 75 ] || echo "FAIL: no X server answered in three tries" >&2
    echo "case '$CASE': status $rc after $(($(date +%s%3N) - start)) ms"
    exit $rc
}

if [ "${1:-}" = "--in-x" ]; then
    shift
    run_in_x "$@"
    exit $?
else
    run_outer "$@"
    exit $?
fi
