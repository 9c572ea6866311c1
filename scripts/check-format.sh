#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The TEVRAN developers

# Fails when a C++ file of the tree differs from what clang-format makes of it with the
# committed .clang-format, and shows where. `scripts/check-format.sh --fix` rewrites them.
set -eu
cd "$(dirname "$0")/.."

if ! command -v clang-format >/dev/null 2>&1; then
    echo "FAIL: clang-format is not installed (scripts/setup.sh installs it)" >&2
    exit 1
fi

files=$(find store window app tests bench -type f \( -name '*.cpp' -o -name '*.h' \) |
    LC_ALL=C sort)
if [ "${1:-}" = "--fix" ]; then
    # shellcheck disable=SC2086 # the names hold no spaces
    exec clang-format --style=file -i $files
fi
# shellcheck disable=SC2086
if ! clang-format --style=file --dry-run --Werror $files; then
    echo "FAIL: these files differ from clang-format (scripts/check-format.sh --fix mends them)" >&2
    exit 1
fi
echo "OK: $(echo "$files" | wc -l) C++ files as clang-format writes them"
