#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The TEVRAN developers

# Every file of the tree says under which licence it is and whose it is (`reuse lint`): the
# sources, scripts and CMake files by their SPDX lines, the rest through .reuse/dep5.
# In a git checkout reuse leaves out what git ignores; outside one (an unpacked source
# package) the tree is linted from a copy without its build folders, which hold only what a
# build made.
set -eu
cd "$(dirname "$0")/.."

if ! command -v reuse >/dev/null 2>&1; then
    echo "FAIL: reuse is not installed (scripts/setup.sh installs it)" >&2
    exit 1
fi
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    exec reuse lint
fi

copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
find . -mindepth 1 -maxdepth 1 \
    ! -name build ! -name 'build-*' ! -name 'obj-*' ! -name .cache ! -name .git \
    -exec cp -a {} "$copy/" \;
cd "$copy"
reuse lint
