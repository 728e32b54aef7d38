#!/usr/bin/env bash
# What each way of getting the game weighs, against a bound of 2.5 MB
# (2,500,000 bytes) each:
#   - the installed tree (`cmake --install`, which strips the program) as a
#     .tar.gz (gzip -9);
#   - the Debian package (`cpack -G DEB`);
#   - the web page, gzip -9 compressed file by file as a server sends it:
#     what every visit downloads (the page, the game, its data and the
#     files the service worker keeps), each language's voice pack (only the
#     chosen language's is downloaded) and their sum with the largest pack.
#
#   bench/sizes.sh [BUILD_DIR] [WEB_DIR]       (defaults: build, build-web)
#
# The web part is left out, with a note, when WEB_DIR holds no page
# (scripts/web.sh builds one). Exits with 1 when a figure is over the bound.
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(realpath "${1:-build}")"
web="$(realpath -m "${2:-build-web}")"
bound=2500000
if [ ! -f "$build/CPackConfig.cmake" ]; then
  echo "sizes.sh: $build is not a configured build folder (scripts/setup.sh makes build/)" >&2
  exit 2
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

over=0
report() {  # name bytes
  local mark="ok"
  if [ "$2" -gt "$bound" ]; then mark="OVER the bound"; over=1; fi
  printf '  %-40s %10d bytes  %5.2f MB  %s\n' "$1" "$2" "$(echo "$2 / 1000000" | bc -l)" "$mark"
}

echo "sizes (1 MB = 1,000,000 bytes; bound 2.5 MB each)"
cmake --install "$build" --prefix "$work/tree" >/dev/null
tree_gz="$(tar -C "$work/tree" --sort=name --owner=0 --group=0 --numeric-owner --mtime=@0 -cf - . |
           gzip -9 | wc -c)"
report "installed tree, .tar.gz" "$tree_gz"
stripped="not stripped"
file "$work/tree/bin/pawclinic" | grep -q ", stripped" && stripped="stripped"
printf '    %-38s %10d bytes (%s)\n' "of which bin/pawclinic, unpacked" \
  "$(stat -c %s "$work/tree/bin/pawclinic")" "$stripped"

mkdir -p "$work/deb"
if ! (cd "$work/deb" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/deb") >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "sizes.sh: cpack -G DEB failed" >&2
  exit 2
fi
deb="$(ls "$work"/deb/packages/*.deb 2>/dev/null || true)"
[ -n "$deb" ] || { echo "sizes.sh: cpack made no .deb in $work/deb/packages" >&2; exit 2; }
report "Debian package, $(basename "$deb")" "$(stat -c %s "$deb")"

if [ ! -f "$web/index.html" ]; then
  echo "  (no web page in $web: scripts/web.sh builds one)"
  exit "$over"
fi
python3 - "$web" "$bound" <<'PY' || over=1
import gzip, json, os, re, sys
web, bound = sys.argv[1], int(sys.argv[2])
def packed(name):
    with open(os.path.join(web, name), "rb") as f:
        return len(gzip.compress(f.read(), 9))
# The worker's list is every file a visit fetches and keeps; the voice
# packs are listed apart, each fetched only for its language.
worker = open(os.path.join(web, "sw.js"), encoding="utf-8").read()
def listed(var):
    m = re.search(r"var %s = (\[[^\]]*\]);" % var, worker)
    return json.loads(m.group(1)) if m else []
files = listed("FILES")
voices = listed("VOICES")
if not files:
    sys.exit("sizes.sh: no file list in %s/sw.js" % web)
page = 0
print("  web page, gzip -9:")
for name in files:
    size = packed(name)
    page += size
    print("    %-38s %10d" % (name, size))
print("    %-38s %10d" % ("every visit", page))
largest = 0
for name in voices:
    size = packed(name)
    largest = max(largest, size)
    print("    %-38s %10d" % (name, size))
total = page + largest
mark = "ok" if total <= bound else "OVER the bound"
what = "web page, with the largest voice pack" if voices else "web page"
print("  %-40s %10d bytes  %5.2f MB  %s" % (what, total, total / 1e6, mark))
sys.exit(0 if total <= bound else 1)
PY
exit "$over"
