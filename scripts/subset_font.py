#!/usr/bin/python3
"""Cuts the text font down to the letters the game draws, and renames it.

    subset_font.py --font FONT --lang DIR --family NAME --out FILE

Keeps every character of the "texts", "numbers" and "lines" tables of each
DIR/*.json (one file per language), and whole blocks besides, so that a new
text in any of the languages rarely lacks a letter: Basic Latin, Latin-1
Supplement, Latin Extended-A and the common punctuation (dashes, quotes,
ellipsis, per mille, guillemets, the euro sign). The hinting and the layout
features a text renderer applies by default (pyftsubset's own list: kerning,
marks, ligatures, local forms...) stay, so each kept letter is drawn exactly
as from the whole font; the stylistic alternates go (nothing asks for them),
and the missing-glyph box keeps its outline.

The font's licence (SIL Open Font License) lets no changed version carry
its reserved names, so the cut font is renamed to NAME; its copyright
notice, licence and the rest of its name table stay.

A table that is not JSON or a character the font lacks stops the build with
a message naming the file, the entry and the character. Run by the build
(cmake/install.cmake) with an interpreter that has fontTools (Debian's
python3-fonttools): pyftsubset's own options, through its module.
"""
import argparse
import glob
import json
import os
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

TABLES = ("texts", "numbers", "lines")
BLOCKS = [
    (0x0020, 0x007E),  # Basic Latin
    (0x00A0, 0x00FF),  # Latin-1 Supplement
    (0x0100, 0x017F),  # Latin Extended-A
    (0x2010, 0x2027),  # dashes, quotes, bullets, ellipsis
    (0x2030, 0x203A),  # per mille, primes, single guillemets
    (0x20AC, 0x20AC),  # euro sign
]


def strings(value, where):
    """Yields (where, text) for every string in a table, however nested."""
    if isinstance(value, str):
        yield where, value
    elif isinstance(value, dict):
        for key, inner in value.items():
            yield from strings(inner, where + "." + key)
    elif isinstance(value, list):
        for i, inner in enumerate(value):
            yield from strings(inner, "%s[%d]" % (where, i))


def table_characters(lang_dir):
    """Maps each character of the tables to the first place it is used."""
    files = sorted(glob.glob(os.path.join(lang_dir, "*.json")))
    if not files:
        sys.exit("subset_font.py: no language tables (*.json) in %s" % lang_dir)
    used = {}
    for path in files:
        try:
            with open(path, encoding="utf-8") as f:
                doc = json.load(f)
        except (OSError, ValueError) as error:
            sys.exit("%s: cannot read the language table: %s" % (path, error))
        if not isinstance(doc, dict):
            sys.exit("%s: a language table must be a JSON object" % path)
        for table in TABLES:
            for where, text in strings(doc.get(table), table):
                for ch in text:
                    if ch not in "\n\t":
                        used.setdefault(ch, "%s: %s" % (path, where))
    return used


def rename(font, family):
    """Gives the font a family name of its own in every name record."""
    style = font["name"].getDebugName(2) or "Regular"
    full = family if style == "Regular" else "%s %s" % (family, style)
    postscript = (family + "-" + style).replace(" ", "")
    names = {1: family, 3: "%s: %s" % (postscript, font["name"].getDebugName(5) or ""), 4: full,
             6: postscript, 16: family, 17: style}
    for record in font["name"].names:
        if record.nameID in names:
            record.string = names[record.nameID]
    font["name"].names = [r for r in font["name"].names if r.nameID not in (16, 17) or r.nameID in names]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--font", required=True)
    parser.add_argument("--lang", required=True)
    parser.add_argument("--family", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    used = table_characters(args.lang)
    try:
        cmap = TTFont(args.font, lazy=True).getBestCmap()
    except Exception as error:  # fontTools raises many kinds on a bad file
        sys.exit("%s: cannot read the font: %s" % (args.font, error))
    missing = sorted((ch for ch in used if ord(ch) not in cmap), key=ord)
    if missing:
        sys.exit("\n".join("%s uses U+%04X %r, which the font %s lacks"
                           % (used[ch], ord(ch), ch, os.path.basename(args.font)) for ch in missing))
    wanted = {ord(ch) for ch in used}
    for first, last in BLOCKS:
        wanted.update(c for c in range(first, last + 1) if c in cmap)

    part = args.out + ".part"
    code = subset.main([args.font, "--output-file=" + part,
                        "--unicodes=" + ",".join("%04X" % c for c in sorted(wanted)),
                        "--name-IDs=*", "--name-languages=*",
                        "--hinting", "--notdef-outline", "--drop-tables+=Silt",
                        "--no-ignore-missing-unicodes"])
    if code:
        sys.exit("pyftsubset could not cut %s" % args.font)
    font = TTFont(part)
    rename(font, args.family)
    font.save(part)
    os.replace(part, args.out)


if __name__ == "__main__":
    main()
