#!/usr/bin/env bash
# Builds the game for web browsers into build-web/: index.html, its
# loader, script and WebAssembly, pawclinic.data (the templates, pictures,
# sounds and font), voice/<code>.pack (each language's spoken lines,
# fetched only for the language the game speaks), the web app manifest and icons, the service worker that
# keeps it all for playing offline, and NOTICES.txt (the licences of what
# the page is made of). Serve it with
#   cd build-web && python3 -m http.server --bind 127.0.0.1 8000
# and open http://127.0.0.1:8000/.
#
#   scripts/web.sh [--testers] [--zip]
#     --testers  a testers' build: bad page parameters (speed=, seed=) are
#                shown on the page too, not only in the console
#     --zip      also packs the page into build-web/pawclinic-web-<version>.zip,
#                index.html at its root, for a games portal or a static host
#
# The compiler is Debian's emscripten. SDL2, SDL_image, SDL_ttf (with
# freetype), SDL_mixer and Box2D are built with it from the Debian source
# packages of the versions the desktop build uses, fetched through apt's
# source mechanism into build-web/deps/ (pinned below, and kept there, so a
# second run downloads nothing). Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."
testers=false zip=false
for arg in "$@"; do
  case "$arg" in
    --testers) testers=true ;;
    --zip) zip=true ;;
    *) echo "web.sh: unknown option '$arg' (--testers, --zip)" >&2; exit 2 ;;
  esac
done
root="$PWD"
out="$root/build-web"
deps="$out/deps"
prefix="$deps/prefix"
jobs="${PAWCLINIC_JOBS:-$(nproc)}"

# The Debian source packages and the versions built (bookworm's).
SOURCES=(
  "libsdl2=2.26.5+dfsg-1"
  "libsdl2-image=2.6.3+dfsg-1"
  "libsdl2-ttf=2.20.1+dfsg-2"
  "libsdl2-mixer=2.6.2+dfsg-2"
  "freetype=2.12.1+dfsg-5+deb12u4"
  "box2d=2.4.1-3"
)

# --- the tools ----------------------------------------------------------------
# Chromium runs the page's test (tests/web/browser_test.mjs).
PACKAGES=(emscripten cmake ninja-build dpkg-dev python3 xz-utils chromium librsvg2-bin)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

# emscripten's JavaScript tools need Debian's node modules (acorn), which
# a Node.js not installed from Debian does not look for.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

# The desktop build makes the asset tree (pictures, font, sounds) that the
# page preloads.
scripts/setup.sh

# --- the libraries' sources, through apt ---------------------------------------
# The pins are the desktop's versions; say so when the desktop's differ (a
# point release of Debian moved them), so the pins can follow.
declare -A DESKTOP_PACKAGE=([libsdl2]=libsdl2-dev [libsdl2-image]=libsdl2-image-dev
  [libsdl2-ttf]=libsdl2-ttf-dev [libsdl2-mixer]=libsdl2-mixer-dev [freetype]=libfreetype-dev
  [box2d]=libbox2d-dev)
for s in "${SOURCES[@]}"; do
  name="${s%%=*}" version="${s#*=}"
  desktop="$(dpkg-query -W -f='${Version}' "${DESKTOP_PACKAGE[$name]}" 2>/dev/null || true)"
  [ "$desktop" = "$version" ] ||
    echo "note: the desktop has ${DESKTOP_PACKAGE[$name]} ${desktop:-(none)}; the web build uses $name $version" >&2
done

# A sources list of our own with deb-src lines for the suites the machine
# uses, and lists of our own, so nothing of the system's apt setup changes
# and no root is needed.
mkdir -p "$deps/apt/lists/partial" "$deps/apt/cache/archives/partial" "$deps/src"
apt_list="$deps/apt/sources.list"
cat > "$apt_list" <<'LIST'
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm-updates main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian-security bookworm-security main
LIST
APT=(apt-get -q
  -o Dir::Etc::SourceList="$apt_list" -o Dir::Etc::SourceParts=/dev/null
  -o Dir::State::Lists="$deps/apt/lists" -o Dir::Cache="$deps/apt/cache"
  -o Debug::NoLocking=1 -o APT::Sandbox::User="$(id -un)")

need_fetch=()
for s in "${SOURCES[@]}"; do
  name="${s%%=*}" version="${s#*=}"
  upstream="${version#*:}"; upstream="${upstream%-*}"
  ls "$deps/src/${name}_${upstream}".orig.tar.* >/dev/null 2>&1 \
    && [ -f "$deps/src/${name}_${version#*:}.dsc" ] || need_fetch+=("$s")
done
if [ ${#need_fetch[@]} -gt 0 ]; then
  echo "Fetching the Debian sources: ${need_fetch[*]}"
  "${APT[@]}" update
  (cd "$deps/src" && "${APT[@]}" source --download-only "${need_fetch[@]}")
fi

# Unpacks a source package (with Debian's patches) once.
unpack() {
  local name="$1" version="$2" dir="$deps/build/$1"
  if [ ! -f "$dir/.unpacked" ]; then
    rm -rf "$dir"
    mkdir -p "$deps/build"
    # apt checked the files against the signed index already.
    dpkg-source --no-check -x "$deps/src/${name}_${version#*:}.dsc" "$dir" >/dev/null
    touch "$dir/.unpacked"
  fi
  echo "$dir"
}

# Configures, builds and installs one CMake project into the prefix with
# emscripten, once (a stamp file remembers it).
build_lib() {
  local name="$1" dir="$2"; shift 2
  local stamp="$prefix/.built-$name"
  [ -f "$stamp" ] && return 0
  echo "== building $name for the web"
  emcmake cmake -S "$dir" -B "$deps/build/$name-web" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null
  cmake --build "$deps/build/$name-web" -j "$jobs"
  cmake --install "$deps/build/$name-web" >/dev/null
  touch "$stamp"
}

# --- the libraries, with emscripten -------------------------------------------
src() { local s; for s in "${SOURCES[@]}"; do [ "${s%%=*}" = "$1" ] && unpack "$1" "${s#*=}"; done; }

# SDL2: video and audio through the browser; no threads (the page runs
# without them), no shared objects.
build_lib sdl2 "$(src libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
  -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF
# freetype for SDL_ttf, with none of its optional compressed-font helpers.
build_lib freetype "$(src freetype)" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
  -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
# SDL_image: SVG (its own nanosvg) and PNG/JPEG through stb_image, PNG
# saving through miniz; all built in, nothing loaded at run time.
build_lib sdl2-image "$(src libsdl2-image)" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
  -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_SVG=ON -DSDL2IMAGE_PNG=ON \
  -DSDL2IMAGE_JPG=ON -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF
build_lib sdl2-ttf "$(src libsdl2-ttf)" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_SAMPLES=OFF \
  -DSDL2TTF_HARFBUZZ=OFF
# SDL_mixer: WAV and Ogg Vorbis (stb_vorbis, built in); no other codec.
build_lib sdl2-mixer "$(src libsdl2-mixer)" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
  -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF \
  -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=STB \
  -DSDL2MIXER_WAVE=ON
build_lib box2d "$(src box2d)" -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF \
  -DBOX2D_BUILD_DOCS=OFF
# nlohmann-json is headers only: Debian's, as the desktop build uses.
mkdir -p "$prefix/include"
rm -rf "$prefix/include/nlohmann"
cp -a /usr/include/nlohmann "$prefix/include/nlohmann"  # keeps the times: no rebuild

# --- the game -------------------------------------------------------------------
emcmake cmake -S . -B "$out/game" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DPAWCLINIC_WEB_PREFIX="$prefix" >/dev/null
cmake --build "$out/game" -j "$jobs"
rm -f "$out/pawclinic.html"  # the page's name before it was index.html
cp "$out/game/pawclinic.js" "$out/game/pawclinic.wasm" "$out/"
cp cmake/web/loader.js cmake/web/manifest.webmanifest "$out/"

# The assets as the installed game has them (the desktop build's install
# step gathers them), and the scenario scripts for testers, packed into
# pawclinic.data at /share/pawclinic.
stage="$out/stage"
rm -rf "$stage"
cmake --install build --prefix "$stage/install" >/dev/null
share="$stage/install/share/pawclinic"
mkdir -p "$share/scenarios"
cp assets/scenarios/*.txt tests/web/scenarios/*.txt "$share/scenarios/"
# The spoken lines go into one pack per language (voice/<code>.pack), which
# the page fetches only for the language the game speaks; the preloaded
# data holds everything else.
packs="$(python3 scripts/web_voices.py "$share" "$out")"
mapfile -t voice_packs <<< "$packs"
python3 /usr/share/emscripten/tools/file_packager.py "$out/pawclinic.data" \
  --preload "$share@/share/pawclinic" \
  --js-output="$out/pawclinic.data.js" --no-node >/dev/null

# The icons of the manifest and the page.
rm -f "$out/icon.png"
mkdir -p "$out/icons"
for size in 48 192 256 512; do
  rsvg-convert -w "$size" -h "$size" packaging/icon.svg -o "$out/icons/icon-$size.png"
done
cp packaging/icon.svg "$out/icons/icon.svg"

# The licence notices of everything the page is made of: the libraries it
# links in (Debian's copyright files of the sources built above, the
# compiler's runtime, nlohmann-json) and the font, sounds and pictures it
# plays with (as the desktop game ships them).
{
  echo "Paw Clinic, the web page: licence notices"
  echo "========================================="
  echo
  echo "The page is the game compiled to WebAssembly with emscripten. It links in"
  echo "SDL2, SDL2_image, SDL2_ttf, SDL2_mixer, FreeType and Box2D (built from"
  echo "Debian's source packages), nlohmann-json and emscripten's runtime (libc,"
  echo "libc++), and it carries the Andika font (cut down to the game's letters and"
  echo "renamed Paw Clinic Text, as its licence asks of a changed version), four"
  echo "freedesktop theme sounds and the Fluent Emoji Flat pictures. Their notices"
  echo "follow, each as its Debian package or the game states it."
  notice() {
    echo; echo; echo "==== $1"; echo; cat "$2"
  }
  for s in "${SOURCES[@]}"; do
    name="${s%%=*}"
    notice "$name ${s#*=} (Debian's copyright file)" "$deps/build/$name/debian/copyright"
  done
  notice "emscripten $(dpkg-query -W -f='${Version}' emscripten) (its runtime: libc, libc++, libc++abi, compiler-rt)" \
    /usr/share/doc/emscripten/copyright
  notice "nlohmann-json $(dpkg-query -W -f='${Version}' nlohmann-json3-dev)" /usr/share/doc/nlohmann-json3-dev/copyright
  notice "The font: Andika (as Paw Clinic Text)" "$share/fonts/OFL.txt"
  notice "The theme sounds" "$share/sounds/freedesktop/COPYING.txt"
  notice "The pictures" "$share/pictures/COPYING.txt"
} > "$out/NOTICES.txt"
rm -rf "$stage"

# The page, told its files' sizes (for the bar), whether it is a testers'
# build and its version; the service worker, told the files it keeps.
version="$(sed -n 's/^project(PawClinic VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
files=(index.html loader.js pawclinic.js pawclinic.wasm pawclinic.data pawclinic.data.js
       manifest.webmanifest NOTICES.txt icons/icon-48.png icons/icon-192.png icons/icon-256.png
       icons/icon-512.png icons/icon.svg)
python3 - "$out" "$version" "$testers" "${voice_packs[@]}" -- "${files[@]}" <<'PY'
import hashlib, json, os, sys
out, version, testers = sys.argv[1], sys.argv[2], sys.argv[3] == "true"
split = sys.argv.index("--")
voices, files = sys.argv[4:split], sys.argv[split + 1:]
page = open(os.path.join(out, "game", "pawclinic.html"), encoding="utf-8").read()
marker = "/*@PAGE@*/ { files: {}, testers: false, version: \"\" }"
if marker not in page:
    sys.exit("web.sh: the page has no /*@PAGE@*/ line (cmake/web/shell.html)")
sizes = {f: os.path.getsize(os.path.join(out, f)) for f in ["pawclinic.wasm", "pawclinic.data"] + voices}
codes = [os.path.basename(v)[:-len(".pack")] for v in voices]
page = page.replace(marker, json.dumps({"files": sizes, "voices": codes, "testers": testers, "version": version}))
open(os.path.join(out, "index.html"), "w", encoding="utf-8").write(page)
# The worker's version changes with any file, so a new build is taken up.
digest = hashlib.sha256()
for f in files + voices:
    digest.update(f.encode() + b"\0" + open(os.path.join(out, f), "rb").read())
worker = open("cmake/web/sw.js", encoding="utf-8").read()
worker = worker.replace("/*@FILES@*/ []", json.dumps(files)).replace("/*@VOICES@*/ []", json.dumps(voices))
worker = worker.replace("@VERSION@", version + "-" + digest.hexdigest()[:16])
open(os.path.join(out, "sw.js"), "w", encoding="utf-8").write(worker)
PY
files+=(sw.js)

if $zip; then
  archive="$out/pawclinic-web-$version.zip"
  rm -f "$archive"
  (cd "$out" && python3 - "$archive" "${files[@]}" "${voice_packs[@]}" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    for name in sys.argv[2:]:
        z.write(name, name)
PY
  )
  echo "Packed $archive (index.html at its root)"
fi

echo "Built $out/index.html; serve it with:"
echo "  cd build-web && python3 -m http.server --bind 127.0.0.1 8000"
echo "and open http://127.0.0.1:8000/"
