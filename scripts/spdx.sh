#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The TEVRAN developers

# Every source, script, CMake and test file begins with the same two SPDX lines, after its
# "#!" line where it has one:
#   <comment> SPDX-License-Identifier: GPL-3.0-or-later
#   <comment> SPDX-FileCopyrightText: The TEVRAN developers
#   scripts/spdx.sh --check   lists the files that lack them; fails when there is one
#   scripts/spdx.sh --fix     gives them to the files that lack them
# Data (test fixtures, icons), the documents and the metainfo (under CC0-1.0, with its own
# lines) are not sources and are left alone.
set -eu
cd "$(dirname "$0")/.."

LICENCE="SPDX-License-Identifier: GPL-3.0-or-later"
HOLDER="SPDX-FileCopyrightText: The TEVRAN developers"

usage() {
    echo "usage: $0 --check | --fix" >&2
    exit 2
}
[ $# -eq 1 ] || usage
case "$1" in --check | --fix) ;; *) usage ;; esac

# The tree's files: what git tracks or would track, or, outside a git checkout, every file
# but the build folders.
list_files() {
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files --cached --others --exclude-standard
    else
        find . \( -name .git -o -name 'build' -o -name 'build-*' -o -name .cache \) -prune \
            -o -type f -print | sed 's|^\./||'
    fi
}

# The comment that starts a line in the file, or nothing for a file that is not a source.
comment_of() {
    case "$1" in
    *.cpp | *.h | *.h.in | *.rc.in) printf '%s\n' '//' ;;
    CMakeLists.txt | */CMakeLists.txt | *.cmake) printf '%s\n' '#' ;;
    *.sh | *.py | Makefile | .ci/*) printf '%s\n' '#' ;;
    *.1 | *.1.in) printf '%s\n' '.\"' ;;
    esac
}

# Whether the file begins with a "#!" line (only files with # comments may).
has_shebang() {
    [ "$2" = '#' ] && [ "$(head -c 2 "$1")" = '#!' ]
}

has_header() { # file comment
    skip=0
    has_shebang "$1" "$2" && skip=1
    expected=$(printf '%s %s\n%s %s' "$2" "$LICENCE" "$2" "$HOLDER")
    [ "$(tail -n "+$((skip + 1))" "$1" | head -n 2)" = "$expected" ]
}

add_header() { # file comment
    tmp=$(mktemp)
    {
        skip=0
        if has_shebang "$1" "$2"; then
            head -n 1 "$1"
            skip=1
        fi
        printf '%s %s\n%s %s\n' "$2" "$LICENCE" "$2" "$HOLDER"
        # One empty line between the header and what follows, unless there is one already;
        # none in a manual page, where an empty line is output.
        [ "$2" != '.\"' ] && [ -n "$(tail -n "+$((skip + 1))" "$1" | head -n 1)" ] && echo
        tail -n "+$((skip + 1))" "$1"
    } >"$tmp"
    # Written back in place, so that the file keeps its mode.
    cat "$tmp" >"$1"
    rm -f "$tmp"
}

missing=0
for file in $(list_files | LC_ALL=C sort); do
    [ -f "$file" ] || continue
    comment=$(comment_of "$file")
    [ -n "$comment" ] || continue
    has_header "$file" "$comment" && continue
    if head -n 5 "$file" | grep -qF "$comment SPDX-License-Identifier:"; then
        # A file under a licence of its own keeps its lines; a person decides.
        echo "$file: has SPDX lines of its own, not the project's; mend it by hand" >&2
        missing=$((missing + 1))
    elif [ "$1" = --fix ]; then
        add_header "$file" "$comment"
        echo "added: $file"
    else
        echo "$file"
        missing=$((missing + 1))
    fi
done

if [ "$missing" -gt 0 ]; then
    [ "$1" = --check ] &&
        echo "FAIL: $missing file(s) without the SPDX lines (scripts/spdx.sh --fix adds them)" >&2
    exit 1
fi
[ "$1" = --check ] && echo "OK: every source file has its SPDX lines"
exit 0
