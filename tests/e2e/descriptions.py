# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The TEVRAN developers

"""Reads the running program's controls as a screen reader does, through AT-SPI.

Usage: descriptions.py SECONDS NAME...

Waits up to SECONDS for an application named TEVRAN on the accessibility bus, then checks that
each NAME is the accessible name of exactly one control in its window, and that the control has
a non-empty description (the tooltip a screen reader reads). Prints every control it saw, and
exits 1 with the names that fail.
"""

import sys
import time

import pyatspi

ROLES = {"push button", "text", "list", "label"}


def find_application():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == "TEVRAN":
            return app
    return None


def controls(node, found):
    for child in node:
        if child is None:
            continue
        if child.getRoleName() in ROLES and child.name:
            found.append((child.getRoleName(), child.name, child.description))
        controls(child, found)
    return found


def main():
    seconds = float(sys.argv[1])
    wanted = sys.argv[2:]
    deadline = time.monotonic() + seconds
    seen = []
    while True:
        app = find_application()
        seen = controls(app, []) if app is not None else []
        names = [name for _, name, _ in seen]
        if all(name in names for name in wanted) or time.monotonic() > deadline:
            break
        time.sleep(0.2)

    for role, name, description in seen:
        print(f"    {role} {name!r}: {description!r}")
    bad = []
    for name in wanted:
        matches = [d for _, n, d in seen if n == name]
        if len(matches) != 1:
            bad.append(f"{name!r} is the name of {len(matches)} controls")
        elif not matches[0].strip():
            bad.append(f"{name!r} has no description")
    for line in bad:
        print(f"FAIL: {line}", file=sys.stderr)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
