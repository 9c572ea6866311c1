# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The TEVRAN developers

# Helpers for driving the real program in an X server, sourced by run.sh inside xvfb-run.
#
# Everything the program does is seen from outside only: its windows (by title), its process
# and the bytes of TEVRAN.TXT. Every wait is bounded, and the program is stopped on any exit.

# xdotool reads the text it types in the locale's encoding: without a UTF-8 locale (a bare
# machine often has no LANG at all) it refuses "ı" and "ş".
export LC_ALL=C.UTF-8

E2E_KEY_DELAY=${E2E_KEY_DELAY:-40}  # milliseconds between keys, as a quick typist
E2E_REMAP_DELAY=${E2E_REMAP_DELAY:-150} # milliseconds around a letter the keymap lacks
E2E_WAIT=${E2E_WAIT:-10}            # seconds any single wait may take

APP_PID=""
MAIN_WINDOW=""
# shellcheck disable=SC2034 # used by the cases
EXPECTED="$WORK/expected" # what TEVRAN.TXT should hold, kept outside the dictionary folder

fail() {
    local rc
    echo "FAIL: $*" >&2
    if [ -n "$APP_PID" ] && ! program_running && [ "$BASHPID" = "$$" ]; then
        wait "$APP_PID" 2>/dev/null
        rc=$?
        echo "    the program had ended with status $rc$([ "$rc" -gt 128 ] && echo " (signal $((rc - 128)))")" >&2
        APP_PID=""
    fi
    if [ -n "${WORK:-}" ] && [ -s "$WORK/tevran.log" ]; then
        echo "--- program output:" >&2
        sed 's/^/    /' "$WORK/tevran.log" >&2
        # The display went away under the case (a server of another run took its number and
        # ended): not the program's fault, and the first stage runs the case again elsewhere.
        if grep -q 'could not connect to display' "$WORK/tevran.log"; then
            echo "note: the X server on $DISPLAY went away during the case" >&2
            exit 75
        fi
    fi
    exit 1
}

note() {
    echo "  $*"
}

now_ms() {
    date +%s%3N
}

# Writes its arguments as lines ending in CR LF, converted from UTF-8 to Windows-1254, so that
# fixtures and expected files can be written as readable text.
cp1254_lines() {
    local line
    for line in "$@"; do
        printf '%s\r\n' "$line"
    done | iconv -f UTF-8 -t CP1254 || fail "iconv cannot write Windows-1254"
}

# Starts the program in the given folder, with a home and runtime folder of its own so that a
# run leaves nothing behind in the user's. Qt's platform, scaling and style come from nothing
# in the caller's environment, so that places in the window follow from its twips alone.
start_program() {
    local dir=$1
    mkdir -p "$WORK/home" "$WORK/runtime"
    chmod 700 "$WORK/runtime"
    (
        cd "$dir" || exit 127
        exec env -u QT_QPA_PLATFORM -u QT_SCALE_FACTOR -u QT_SCREEN_SCALE_FACTORS \
            -u QT_FONT_DPI -u QT_ENABLE_HIGHDPI_SCALING -u QT_STYLE_OVERRIDE \
            -u QT_QPA_PLATFORMTHEME HOME="$WORK/home" XDG_RUNTIME_DIR="$WORK/runtime" \
            LC_ALL=C.UTF-8 "$PROGRAM"
    ) >"$WORK/tevran.log" 2>&1 &
    APP_PID=$!
    trap stop_program EXIT
}

program_running() {
    [ -n "$APP_PID" ] && kill -0 "$APP_PID" 2>/dev/null
}

# Stops the program if it still runs: politely first, then for good.
stop_program() {
    program_running || return 0
    kill -TERM "$APP_PID" 2>/dev/null
    for _ in $(seq 20); do
        program_running || break
        sleep 0.1
    done
    program_running && kill -KILL "$APP_PID" 2>/dev/null
    wait "$APP_PID" 2>/dev/null
    return 0
}

# The ids of the visible windows whose title matches the extended regular expression.
find_windows() {
    xdotool search --onlyvisible --name "$1" 2>/dev/null
}

# The titles of the visible windows, for messages.
window_titles() {
    local id
    for id in $(find_windows .); do
        printf '"%s" ' "$(xdotool getwindowname "$id" 2>/dev/null)"
    done
}

# Waits until exactly one visible window matches and puts its id in FOUND_WINDOW.
wait_window() {
    local pattern=$1 what=$2 deadline ids
    FOUND_WINDOW=""
    deadline=$(($(now_ms) + E2E_WAIT * 1000))
    while :; do
        program_running || fail "the program ended while waiting for $what"
        ids=$(find_windows "$pattern")
        if [ -n "$ids" ]; then
            [ "$(echo "$ids" | wc -l)" -eq 1 ] || fail "more than one window for $what: $ids"
            FOUND_WINDOW=$ids
            return 0
        fi
        [ "$(now_ms)" -lt "$deadline" ] ||
            fail "no window for $what within ${E2E_WAIT} s; visible: $(window_titles)"
        sleep 0.05
    done
}

wait_window_gone() {
    local id=$1 what=$2 deadline
    deadline=$(($(now_ms) + E2E_WAIT * 1000))
    while find_windows . | grep -qx "$id"; do
        [ "$(now_ms)" -lt "$deadline" ] || fail "$what still open after ${E2E_WAIT} s"
        sleep 0.05
    done
}

# Asserts that no window matching the pattern shows up during the given milliseconds.
expect_no_window() {
    local pattern=$1 what=$2 ms=$3 deadline
    deadline=$(($(now_ms) + ms))
    while [ "$(now_ms)" -lt "$deadline" ]; do
        program_running || fail "the program ended while watching for $what"
        [ -z "$(find_windows "$pattern")" ] || fail "unexpected $what"
        sleep 0.05
    done
}

# Gives a window the keyboard focus and checks that the server agrees. There is no window
# manager, so the focus is set directly; a window manager would have to be asked to activate.
focus_window() {
    local id=$1
    for _ in 1 2 3 4 5; do
        if timeout 5 xdotool windowactivate --sync "$id" 2>/dev/null ||
            timeout 5 xdotool windowfocus --sync "$id" 2>/dev/null; then
            [ "$(xdotool getwindowfocus 2>/dev/null)" = "$id" ] && return 0
        fi
        sleep 0.1
    done
    fail "window $id does not take the keyboard focus"
}

# Clicks the left mouse button at a place given in the window's own pixels.
click_at() {
    program_running || fail "the program is not running (click at $2,$3)"
    timeout 10 xdotool mousemove --sync --window "$1" "$2" "$3" click 1 ||
        fail "xdotool click at $2,$3 failed"
}

# Waits until the window's title is exactly the given text.
wait_title() {
    local id=$1 title=$2 deadline
    deadline=$(($(now_ms) + E2E_WAIT * 1000))
    until [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$title" ]; do
        [ "$(now_ms)" -lt "$deadline" ] ||
            fail "the title is '$(xdotool getwindowname "$id")', not '$title'"
        sleep 0.05
    done
}

# Presses keys (xdotool key names) on whatever has the focus, as a person would.
keys() {
    program_running || fail "the program is not running (keys $*)"
    timeout 20 xdotool key --delay "$E2E_KEY_DELAY" "$@" || fail "xdotool key $* failed"
}

# Types a text on whatever has the focus. A letter the keyboard map lacks (ı, ş, ...) is
# typed through a key that xdotool maps to it for that one press and then maps back; a busy
# program that reads the key after the map is back loses the letter. Such letters are typed
# one by one, with time to be read before the map changes again.
type_text() {
    program_running || fail "the program is not running (typing '$1')"
    local text=$1 run="" ch i
    for ((i = 0; i < ${#text}; i++)); do
        ch=${text:i:1}
        if [ "$(printf '%d' "'$ch")" -lt 128 ]; then
            run+=$ch
            continue
        fi
        type_plain "$run"
        run=""
        timeout 20 xdotool type --delay "$E2E_REMAP_DELAY" -- "$ch" ||
            fail "xdotool type '$ch' failed"
        sleep "$((E2E_REMAP_DELAY / 1000)).$(printf '%03d' $((E2E_REMAP_DELAY % 1000)))"
    done
    type_plain "$run"
}

type_plain() {
    [ -n "$1" ] || return 0
    timeout 20 xdotool type --delay "$E2E_KEY_DELAY" -- "$1" || fail "xdotool type '$1' failed"
}

# Waits for the program's main window, checks its title and gives it the focus.
open_main_window() {
    local title
    wait_window '^TEVRAN PROGRAMI \(YAZAN; ' "the main window"
    MAIN_WINDOW=$FOUND_WINDOW
    title=$(xdotool getwindowname "$MAIN_WINDOW")
    [ "$title" = "TEVRAN PROGRAMI (YAZAN; $CONTACT)" ] || fail "window title is '$title'"
    focus_window "$MAIN_WINDOW"
}

# Waits for a message box with exactly this title, answers it with the given keys and waits
# until it has closed; the focus then goes back to the main window, as there is no window
# manager to hand it back.
answer_box() {
    local title=$1 box
    shift
    wait_window "^$title\$" "the \"$title\" box"
    box=$FOUND_WINDOW
    focus_window "$box"
    keys "$@"
    wait_window_gone "$box" "the \"$title\" box"
    [ -z "$MAIN_WINDOW" ] || focus_window "$MAIN_WINDOW"
}

# Waits until the clipboard holds a line that is exactly the expected text; on failure shows
# what it holds. The program owns the clipboard and answers from its event loop, so this works
# while one of its boxes is open.
wait_clipboard_line() {
    local expected=$1 what=$2 deadline
    deadline=$(($(now_ms) + E2E_WAIT * 1000))
    until timeout 5 xclip -o -selection clipboard 2>/dev/null | tr -d '\r' | grep -qxF -- "$expected"; do
        if [ "$(now_ms)" -ge "$deadline" ]; then
            echo "--- expected the line: $expected" >&2
            echo "--- the clipboard holds:" >&2
            timeout 5 xclip -o -selection clipboard 2>&1 | sed 's/^/    /' >&2
            fail "$what"
        fi
        sleep 0.05
    done
}

# Waits until the file holds exactly the expected bytes; on failure shows both.
wait_file_bytes() {
    local file=$1 expected=$2 what=$3 deadline
    deadline=$(($(now_ms) + E2E_WAIT * 1000))
    until cmp -s "$file" "$expected"; do
        if [ "$(now_ms)" -ge "$deadline" ]; then
            echo "--- expected:" >&2
            od -An -c "$expected" >&2
            echo "--- found:" >&2
            if [ -e "$file" ]; then od -An -c "$file" >&2; else echo "    (no file)" >&2; fi
            fail "$what"
        fi
        sleep 0.05
    done
}

# Checks that the file holds the expected bytes now and still after a pause, for actions that
# must write nothing.
expect_file_unchanged() {
    local file=$1 expected=$2 what=$3
    sleep "${4:-0.5}"
    wait_file_bytes "$file" "$expected" "$what"
}

# After a run, the dictionary folder holds TEVRAN.TXT and, once a write took it, its empty lock
# file, which stays by design: no temporary file of a rewrite is left half-written beside them.
expect_only_dictionary() {
    local name left=""
    for name in * .[!.]* ..?*; do
        [ -e "$name" ] || continue
        [ "$name" = TEVRAN.TXT ] && continue
        [ "$name" = TEVRAN.TXT.kilit ] && [ -f "$name" ] && [ ! -s "$name" ] && continue
        left="$left $name"
    done
    [ -z "$left" ] || fail "files left beside TEVRAN.TXT:$left"
}

# Waits for the program to end by itself and checks that it ended normally.
wait_program_exit() {
    local seconds=$1 deadline rc
    deadline=$(($(now_ms) + seconds * 1000))
    while program_running; do
        [ "$(now_ms)" -lt "$deadline" ] ||
            fail "the program still runs ${seconds} s after it was told to end"
        sleep 0.05
    done
    wait "$APP_PID"
    rc=$?
    APP_PID=""
    [ "$rc" -eq 0 ] || fail "the program ended with status $rc"
}

# The number of dark pixels in a rectangle of a window (x, y, width, height in the window's
# pixels): text drawn there shows as dark pixels on the white of a text box or list.
dark_pixels() {
    local id=$1 x=$2 y=$3 w=$4 h=$5
    import -window "$id" png:- 2>/dev/null |
        convert - -crop "${w}x${h}+${x}+${y}" +repage -colorspace Gray -threshold 50% -negate \
            -format '%[fx:round(mean*w*h)]' info: 2>/dev/null
}

# Waits until a rectangle of a window holds at least (">="), at most ("<="), exactly ("==") or
# other than ("!=") the given number of dark pixels; a repaint may come a moment after the key
# that caused it.
wait_dark_pixels() {
    local id=$1 x=$2 y=$3 w=$4 h=$5 op=$6 count=$7 what=$8 deadline ink
    deadline=$(($(now_ms) + E2E_WAIT * 1000))
    while :; do
        ink=$(dark_pixels "$id" "$x" "$y" "$w" "$h")
        case $op in
        ">=") [ "${ink:-0}" -ge "$count" ] && return 0 ;;
        "<=") [ -n "$ink" ] && [ "$ink" -le "$count" ] && return 0 ;;
        "==") [ -n "$ink" ] && [ "$ink" -eq "$count" ] && return 0 ;;
        "!=") [ -n "$ink" ] && [ "$ink" -ne "$count" ] && return 0 ;;
        esac
        [ "$(now_ms)" -lt "$deadline" ] || fail "$what ($ink dark pixels)"
        sleep 0.1
    done
}

# A picture of the screen, by name, in the case's own folder (removed with it) or, to look at
# afterwards, in the folder E2E_SHOTS names.
screenshot() {
    local shot="${E2E_SHOTS:-$WORK}/$1"
    import -window root "$shot" 2>/dev/null && note "screenshot: $shot"
}
