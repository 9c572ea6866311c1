# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The TEVRAN developers

"""Reads the running program's window and details box as a screen reader does, through AT-SPI.

Usage: detailstext.py SECONDS EXPECTED

Waits up to SECONDS for an application named TEVRAN whose details box ("Ayrıntılar") holds
EXPECTED, a text with plain line ends (each written as a backslash and n in the argument), and
checks that its window's role is "frame". Prints what it read, and exits 1 when either
differs.
"""

import sys
import time

import pyatspi


def find(node, role, name):
    for child in node:
        if child is None:
            continue
        if child.getRoleName() == role and child.name == name:
            return child
        found = find(child, role, name)
        if found is not None:
            return found
    return None


def read():
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.name != "TEVRAN" or app.childCount == 0:
            continue
        window = app.getChildAtIndex(0)
        details = find(window, "text", "Ayrıntılar")
        text = details.queryText() if details is not None else None
        return window.getRoleName(), text.getText(0, -1) if text is not None else None
    return None, None


def main():
    seconds = float(sys.argv[1])
    expected = sys.argv[2].replace("\\n", "\n")
    deadline = time.monotonic() + seconds
    while True:
        role, text = read()
        if (role == "frame" and text == expected) or time.monotonic() > deadline:
            break
        time.sleep(0.2)
    print(f"    window role {role!r}, details box {text!r}")
    bad = []
    if role != "frame":
        bad.append(f"the window's role is {role!r}, not 'frame'")
    if text != expected:
        bad.append(f"the details box reads {text!r}, not {expected!r}")
    for line in bad:
        print(f"FAIL: {line}", file=sys.stderr)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
