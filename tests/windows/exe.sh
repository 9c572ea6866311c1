#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The TEVRAN developers

# What TEVRAN.exe tells Windows of itself: its manifest (the rights of whoever starts it,
# Windows 10 and 11, long paths, the scale of each screen as Qt draws for it) and the name in
# its version record.
#   exe.sh TEVRAN.exe
set -euo pipefail
EXE=$1
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
text=$(strings -a "$EXE")
for mark in 'level="asInvoker"' '<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>' \
    '>true</longPathAware>' '>PerMonitorV2</dpiAwareness>' '>true/pm</dpiAware>'; do
    grep -qF -- "$mark" <<<"$text" || fail "the manifest does not say $mark"
done
strings -a -el "$EXE" | grep -A1 -x OriginalFilename | tail -n 1 | grep -qx TEVRAN.exe ||
    fail "the version record's OriginalFilename is not TEVRAN.exe"
echo "TEVRAN.exe has its manifest and its name"
