#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The TEVRAN developers

# Times TEVRAN.exe under Wine beside the Linux program, in the same run, in one X server, on
# the same generated dictionary, with the benchmarks' outside-the-process timer (tevran_xbench):
#
#   scripts/windows/bench-wine.sh LINUX_BUILD WINDOWS_BUILD [ENTRIES] [RUNS]
#
# LINUX_BUILD holds app/tevran, bench/tevran_xbench and bench/gendict (a Release build, as
# `make bench` makes), WINDOWS_BUILD TEVRAN.exe; ENTRIES defaults to 1000000, RUNS to 3.
# Prints, for each program, the median of the runs: start-up to the listed window, the first
# key of a prefix search, and the rewrites of a change and of a deletion; and checks that both
# left the same bytes in the file. Wine gets a prefix of its own in WINDOWS_BUILD/wine-bench.
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
LINUX=$(cd "$1" && pwd)
WINDOWS=$(cd "$2" && pwd)
ENTRIES=${3:-1000000}
RUNS=${4:-3}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/tevran-bench-wine.XXXXXX")
XVFB=""
cleanup() {
    [ -z "$XVFB" ] || kill "$XVFB" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

for n in $(seq 200 240); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -dpi 96 -nolisten tcp -noreset >"$WORK/xvfb.log" 2>&1 &
    XVFB=$!
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    if kill -0 "$XVFB" 2>/dev/null; then
        export DISPLAY=:$n
        break
    fi
    XVFB=""
done
[ -n "$XVFB" ] || { echo "no free X display" >&2; exit 1; }
setxkbmap -layout tr

# The Windows program through Wine, as one program file for the timer to start.
cat >"$WORK/tevran-wine" <<EOF
#!/bin/sh
exec "$HERE/../../tests/windows/wine.sh" "$WINDOWS/wine-bench" "$WINDOWS/TEVRAN.exe"
EOF
chmod +x "$WORK/tevran-wine"
"$HERE/../../tests/windows/wine.sh" "$WINDOWS/wine-bench" cmd /c exit >/dev/null 2>&1 || true

"$LINUX/bench/gendict" "$ENTRIES" "$WORK/TEVRAN.TXT"
echo "dictionary: $ENTRIES entries, $(($(stat -c %s "$WORK/TEVRAN.TXT") / 1024 / 1024)) MiB"

# run NAME PROGRAM: RUNS runs of the timer, each on a fresh copy; the figures in NAME.txt.
run() {
    local name=$1 program=$2 i
    for i in $(seq "$RUNS"); do
        rm -rf "$WORK/run" && mkdir -p "$WORK/run/home"
        cp "$WORK/TEVRAN.TXT" "$WORK/run/"
        sync "$WORK/run/TEVRAN.TXT"
        env -u QT_QPA_PLATFORM HOME="$WORK/run/home" LC_ALL=C.UTF-8 \
            "$LINUX/bench/tevran_xbench" "$program" "$WORK/run" >"$WORK/$name.$i" 2>"$WORK/$name.$i.err" || {
            cat "$WORK/$name.$i.err" >&2
            echo "$name: the timer failed" >&2
            exit 1
        }
        cp "$WORK/run/TEVRAN.TXT" "$WORK/$name.final"
    done
}
median() { # name step
    cat "$WORK/$1".[0-9]* | awk -v s="$2" '$1 == s { print $2 }' | sort -n |
        awk '{ v[NR] = $1 } END { if (NR) printf "%.0f", v[int((NR + 1) / 2)]; else printf "-" }'
}
run linux "$LINUX/app/tevran"
run wine "$WORK/tevran-wine"

# Both programs made the same additions, change and deletion on the same file: what they
# left must be the same bytes.
cmp -s "$WORK/linux.final" "$WORK/wine.final" || {
    echo "the files the two programs left differ" >&2
    exit 1
}
echo "the files both programs left are the same, byte for byte"
# The words the window listed at start-up, as the program reported it: all of them.
counted() { awk '$1 == "startup" { print $3 }' "$WORK/$1.1"; }
echo "listed at start-up: Linux $(counted linux), Wine $(counted wine)"
printf '%-28s %12s %12s\n' "median of $RUNS runs, ms" "Linux" "Wine"
for step in startup key/K change delete; do
    printf '%-28s %12s %12s\n' "$step" "$(median linux "$step")" "$(median wine "$step")"
done
