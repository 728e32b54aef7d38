#!/usr/bin/env python3
"""Takes the spoken lines out of the web page's asset tree, one pack per language.

    web_voices.py SHARE OUT

SHARE is the installed game's share/pawclinic tree as the page will hold it;
its sounds/voice/<code>/ folders are removed from it and each is written
as OUT/voice/<code>.pack, which the page fetches only when the game speaks
that language (cmake/web/pre.js). Prints the packs' names (voice/<code>.pack),
one a line, for the service worker's list.

A pack is a line "pawclinic-voices 1", a line of JSON listing [path, bytes]
for each file (its path under /share/pawclinic), then the files' bytes in
that order. A voice folder holding anything but files, or none at all,
stops the build with a message naming it.
"""
import json
import os
import shutil
import sys

MAGIC = b"pawclinic-voices 1\n"


def pack(folder, relative, out_file):
    names = sorted(os.listdir(folder))
    entries, blobs = [], []
    for name in names:
        path = os.path.join(folder, name)
        if not os.path.isfile(path) or "\n" in name:
            sys.exit("web_voices.py: %s holds %r, which is not a clip file" % (folder, name))
        with open(path, "rb") as f:
            data = f.read()
        entries.append([relative + "/" + name, len(data)])
        blobs.append(data)
    if not entries:
        sys.exit("web_voices.py: %s holds no clips" % folder)
    with open(out_file + ".part", "wb") as f:
        f.write(MAGIC)
        f.write(json.dumps(entries, separators=(",", ":")).encode() + b"\n")
        for data in blobs:
            f.write(data)
    os.replace(out_file + ".part", out_file)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: web_voices.py SHARE OUT")
    share, out = sys.argv[1], sys.argv[2]
    voices = os.path.join(share, "sounds", "voice")
    if not os.path.isdir(voices):
        sys.exit("web_voices.py: %s is missing: the build speaks the lines there" % voices)
    packs = os.path.join(out, "voice")
    shutil.rmtree(packs, ignore_errors=True)
    os.makedirs(packs)
    codes = sorted(os.listdir(voices))
    loose = [c for c in codes if not os.path.isdir(os.path.join(voices, c))]
    if loose or not codes:
        sys.exit("web_voices.py: %s should hold one folder per language, not %s"
                 % (voices, ", ".join(loose) or "nothing"))
    for code in codes:
        pack(os.path.join(voices, code), "sounds/voice/" + code, os.path.join(packs, code + ".pack"))
        print("voice/%s.pack" % code)
    shutil.rmtree(voices)


if __name__ == "__main__":
    main()
