#!/usr/bin/env bash
# Installs what is missing (Debian packages, the emoji pictures from npm),
# then configures and builds into ./build. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(g++ cmake ninja-build pkg-config git
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libbox2d-dev nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
  libcurl4-openssl-dev libssl-dev zlib1g-dev liblz4-dev python3
  fonts-sil-andika python3-fonttools sound-theme-freedesktop librsvg2-bin espeak-ng vorbis-tools
  desktop-file-utils appstream dpkg-dev lintian man-db pngquant
  clang-14 clang libclang-rt-dev libtsan2 xvfb)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node.js and npm may come from elsewhere than Debian (the machine image can
# ship its own build); only install Debian's when the commands are missing.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

# The emoji and flag pictures come from the npm registry (package.json pins them),
# and so does the browser driver of the web page's test.
if [ ! -d node_modules/@iconify-json/fluent-emoji-flat ] || [ ! -d node_modules/@iconify-json/flag ] ||
   [ ! -d node_modules/playwright-core ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi

BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" >/dev/null
cmake --build build -j "${PAWCLINIC_JOBS:-$(nproc)}"
