#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The TEVRAN developers

# Runs a Windows program under Wine, in the Wine prefix of a build folder:
#   wine.sh ROOT PROGRAM [ARGUMENTS...]     (the test programs' CROSSCOMPILING_EMULATOR)
#   source wine.sh ROOT                     (the harness: the environment and the helpers)
# ROOT (build-windows/wine) holds the prefix, and the home and XDG folders that Wine is given
# instead of the user's, so that nothing lands outside the build folder. The prefix is made on
# first use, once, whoever asks first; while the X server that the tests share runs
# (xserver.sh writes its name to ROOT/display), every program gets its display.
set -euo pipefail

WINE_ROOT=$(mkdir -p "$1" && cd "$1" && pwd)
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver

export HOME=$WINE_ROOT/home
export XDG_CACHE_HOME=$WINE_ROOT/xdg/cache XDG_CONFIG_HOME=$WINE_ROOT/xdg/config
export XDG_DATA_HOME=$WINE_ROOT/xdg/data XDG_RUNTIME_DIR=$WINE_ROOT/xdg/runtime
export WINEPREFIX=$WINE_ROOT/prefix WINEARCH=win64 WINELOADER=$WINE
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko to install, and no menu entries or file associations in the home.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Turkish texts on the terminal; xdotool reads what it types in this encoding too.
export LC_ALL=C.UTF-8
# Qt's messages and its test logs go to the output, which ctest reads, rather than to the
# debugger's log: a program under Wine whose output is a pipe has no console of its own.
# Wine hands no QT_* variable to Windows programs (so that the host's Qt settings stay out);
# WINEQT_* reaches them as QT_*.
export WINEQT_FORCE_STDERR_LOGGING=1
WIN_C=$WINEPREFIX/drive_c

# The layout's Windows families, and the dialog and system fonts, mapped to the fonts that the
# Linux build falls back to; the files themselves go into the prefix, since Debian's Wine finds
# none of its own. MS Sans Serif is a face of its own, as on a Windows set up for a Western
# European language: Liberation Sans cut down to ASCII and Latin-1, without ı, İ, Ğ or Ş, so
# that the program has to find a face with them.
FONT_FILES=(
    /usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf
    /usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf
    /usr/share/fonts/truetype/liberation/LiberationSans-Italic.ttf
    /usr/share/fonts/truetype/liberation/LiberationSans-BoldItalic.ttf
    /usr/share/fonts/truetype/liberation/LiberationSansNarrow-Regular.ttf
    /usr/share/fonts/truetype/liberation/LiberationSansNarrow-Bold.ttf
    /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
    /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
)
FONT_SUBSTITUTES=(
    "Arial=Liberation Sans"
    "Arial Narrow=Liberation Sans Narrow"
    "MS Shell Dlg=DejaVu Sans"
    "MS Shell Dlg 2=DejaVu Sans"
    "Tahoma=DejaVu Sans"
)

# What the prefix holds: a prefix made by an older list is made again.
PREFIX_KIND="fonts 2: MS Sans Serif without the Turkish letters"
FONT_TOOLS=$(cd "$(dirname "${BASH_SOURCE[0]}")/../fonts" && pwd)

make_prefix() {
    local log=$WINE_ROOT/wineboot.log key entry
    rm -rf "$WINEPREFIX"
    "$WINE" wineboot --init >"$log" 2>&1 || true
    "$WINESERVER" -w
    [ -d "$WIN_C/windows/system32" ] || {
        cat "$log" >&2
        echo "wine.sh: wineboot made no prefix in $WINEPREFIX" >&2
        return 1
    }
    cp "${FONT_FILES[@]}" "$WIN_C/windows/Fonts/"
    /usr/bin/python3 "$FONT_TOOLS/latin1-face.py" "${FONT_FILES[0]}" \
        "$WIN_C/windows/Fonts/MSSansSerifLatin1.ttf" "MS Sans Serif"
    key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes'
    for entry in "${FONT_SUBSTITUTES[@]}"; do
        "$WINE" reg add "$key" /v "${entry%%=*}" /d "${entry#*=}" /f >/dev/null 2>&1
    done
    "$WINESERVER" -w
    printf '%s\n' "$PREFIX_KIND" >"$WINE_ROOT/prefix.done"
}

prefix_made() {
    [ "$(cat "$WINE_ROOT/prefix.done" 2>/dev/null)" = "$PREFIX_KIND" ]
}

# The prefix of this build folder, made by the first caller while the others wait.
ensure_prefix() {
    mkdir -p "$HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    prefix_made && return 0
    (
        flock 9
        prefix_made || make_prefix
    ) 9>"$WINE_ROOT/prefix.lock"
}

# A Unix path as the Windows program sees it, on Wine's drive Z:.
windows_path() {
    local path
    path=$(realpath -m "$1")
    printf 'Z:%s' "${path//\//\\}"
}

ensure_prefix
if [ -f "$WINE_ROOT/display" ]; then
    DISPLAY=$(cat "$WINE_ROOT/display")
    export DISPLAY
fi

# Run as a program: the rest is the Windows program and its arguments.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    shift
    [ $# -ge 1 ] || {
        echo "usage: wine.sh ROOT PROGRAM [ARGUMENTS...]" >&2
        exit 2
    }
    exec "$WINE" "$@"
fi
