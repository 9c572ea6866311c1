#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The TEVRAN developers

"""Makes a face that lacks the Turkish letters ı, İ, Ğ, ğ, Ş and ş, as a raster face of a
Windows set up for a Western European language does: the printable ASCII and Latin-1 letters
of a whole face, under a family name of its own.

    latin1-face.py SOURCE.ttf OUTPUT.ttf FAMILY
"""

import sys

from fontTools import subset
from fontTools.ttLib import TTFont


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    source, output, family = sys.argv[1:]
    font = TTFont(source)
    options = subset.Options()
    options.name_IDs = ["*"]
    options.notdef_outline = True
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=list(range(0x20, 0x7F)) + list(range(0xA0, 0x100)))
    subsetter.subset(font)
    # The face answers to its new name only: the source's names would let a font lookup
    # take it for the whole face.
    names = font["name"]
    for record in list(names.names):
        if record.nameID in (1, 3, 4, 6, 16, 17, 21, 22):
            names.removeNames(nameID=record.nameID)
    names.setName(family, 1, 3, 1, 0x409)
    names.setName("Regular", 2, 3, 1, 0x409)
    names.setName(family, 3, 3, 1, 0x409)
    names.setName(family, 4, 3, 1, 0x409)
    names.setName(family.replace(" ", ""), 6, 3, 1, 0x409)
    font["head"].modified = font["head"].created
    font.save(output)


if __name__ == "__main__":
    main()
