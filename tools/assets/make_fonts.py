#!/usr/bin/python3
"""Writes the program's font family (UI/Fonts/) from Debian's DejaVu Sans files (packages
fonts-dejavu-core and fonts-dejavu-extra).

Each weight becomes a family of its own ("Corvane Sans Light", "Corvane Sans", "Corvane Sans
Bold"): the screens pick a weight by family name, also inside rich text (<font face='...'>), which
cannot ask for a weight. The glyphs are unchanged; the licence of the originals asks that modified
files carry names without "Bitstream" or "Vera", which these do.

Usage: make_fonts.py [output folder]   (default: UI/Fonts beside this tool's repository root)
"""
import os
import sys

from fontTools.ttLib import TTFont

SOURCE_FOLDER = "/usr/share/fonts/truetype/dejavu"
FAMILIES = [
    ("DejaVuSans-ExtraLight.ttf", "CorvaneSans-Light.ttf", "Corvane Sans Light"),
    ("DejaVuSans.ttf", "CorvaneSans-Regular.ttf", "Corvane Sans"),
    ("DejaVuSans-Bold.ttf", "CorvaneSans-Bold.ttf", "Corvane Sans Bold"),
]
NOTICE = ("Derived from DejaVu Sans (DejaVu changes are in the public domain; glyphs of Bitstream "
          "Vera, Copyright (c) 2003 by Bitstream, Inc.), renamed.")


def rename(font, family):
    names = font["name"]
    postscript = family.replace(" ", "") + "-Regular"
    # The typographic family and style would merge the three files into one family again.
    names.names = [record for record in names.names if record.nameID not in (16, 17, 21, 22)]
    for record in names.names:
        if record.nameID in (1, 4):
            record.string = family
        elif record.nameID == 2:
            record.string = "Regular"
        elif record.nameID == 3:
            record.string = postscript
        elif record.nameID == 6:
            record.string = postscript
    names.setName(NOTICE, 13, 3, 1, 0x409)


def main(arguments):
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    output = arguments[0] if arguments else os.path.join(root, "UI", "Fonts")
    os.makedirs(output, exist_ok=True)
    for source, target, family in FAMILIES:
        font = TTFont(os.path.join(SOURCE_FOLDER, source))
        rename(font, family)
        # Style bits: each file is the regular member of its own family.
        font["OS/2"].fsSelection = (font["OS/2"].fsSelection & ~0b1100001) | 0b1000000
        font["head"].macStyle = 0
        font.save(os.path.join(output, target))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
