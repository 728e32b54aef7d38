#!/bin/sh
# Screenshots of the main menu, the reception and a treatment room at four
# window shapes (4:3, 16:10, 16:9, 21:9), and the notice of an upright
# window, taken headless into
# docs/screenshots/shapes/. Run after a build: scripts/window-shapes.sh [BUILD]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
game=${1:-$here/build}/pawclinic
out=$here/docs/screenshots/shapes
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out"
for size in 1024x768 1280x800 1280x720 2560x1080; do
  cat > "$tmp/shapes.txt" <<SCRIPT
set-pref PolicyLink 1
set-pref AnimalSelected 0
until view == MainView within 5
until playButton.on within 3
wait 1.5
screenshot $out/main-menu-$size.png
tap playButton
until view == ReceptionView within 5
wait 3.2
screenshot $out/reception-$size.png
until view == CatView within 15
until ratTrap.ApplicatorListener.enabled within 5
wait 0.5
screenshot $out/cat-room-$size.png
SCRIPT
  rm -rf "$tmp/data"
  "$game" --headless --window "$size" --data-dir "$tmp/data" --script "$tmp/shapes.txt"
done
# Upright: the notice that asks for the device to be turned.
cat > "$tmp/upright.txt" <<SCRIPT
set-pref PolicyLink 1
until turnPanel.visible within 1
screenshot $out/upright-720x1280.png
SCRIPT
rm -rf "$tmp/data"
"$game" --headless --window 720x1280 --data-dir "$tmp/data" --script "$tmp/upright.txt"
echo "written to $out"
