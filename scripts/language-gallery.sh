#!/usr/bin/env bash
# Takes the language gallery: for every table in assets/lang/ (or the codes
# given), the screens with words, headless at 960 x 540, into
# docs/screenshots/<code>/ (docs/screenshots-languages.md shows them). Run
# after a build:
#
#   scripts/language-gallery.sh [--build DIR] [CODE...]
#
# The screens come from the scenario scripts in scripts/gallery/ and from
# the patients' own scenarios (assets/scenarios/), cut where the popup shows.
# The pictures are made smaller with pngquant (scripts/setup.sh installs
# it; without it they stay as the game saves them, about three times
# larger).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$here/build"
if [ "${1:-}" = "--build" ]; then
  build="$(cd "$2" && pwd)"
  shift 2
fi
bin="$build/pawclinic"
[ -x "$bin" ] || { echo "language-gallery: no game at $bin: build it first" >&2; exit 2; }
codes=("$@")
if [ ${#codes[@]} -eq 0 ]; then
  for f in "$here"/assets/lang/*.json; do codes+=("$(basename "$f" .json)"); done
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A patient's scenario up to the first line matching PATTERN, then WAIT
# seconds and the screenshot NAME.
cut_at() {
  local from="$1" pattern="$2" wait="$3" name="$4" to="$5"
  awk -v p="$pattern" '{ print } $0 ~ p { found = 1; exit } END { exit !found }' \
    "$here/assets/scenarios/$from.txt" >"$to" ||
    { echo "language-gallery: '$pattern' is no longer in assets/scenarios/$from.txt" >&2; exit 2; }
  printf 'wait %s\nscreenshot @OUT@/%s.png\n' "$wait" "$name" >>"$to"
}
cut_at bunny '^until germsPopup.visible' 1.5 popup-bugs "$work/bugs.txt"
cut_at panda '^expect bonesPopup.on' 1 popup-bones "$work/bones.txt"
cut_at panda '^until lastpopup.on' 2.5 treatment-done "$work/done.txt"
cp "$here"/scripts/gallery/*.txt "$work/"

# Plays one script in one language: the options of its "# args:" line, a
# window of 960 x 540 unless they give one.
play() {
  local code="$1" script="$2" name out args=() first
  name="$(basename "$script" .txt)"
  out="$here/docs/screenshots/$code"
  first="$(head -n 1 "$script")"
  if [[ "$first" == "# args:"* ]]; then read -r -a args <<<"${first#\# args:}"; fi
  [[ " ${args[*]:-} " == *" --window "* ]] || args+=(--window 960x540)
  mkdir -p "$out" "$work/$code"
  sed "s|@OUT@|$out|g" "$script" >"$work/$code/$name.txt"
  if ! "$bin" --headless --lang "$code" --data-dir "$work/$code/data-$name" \
      --script "$work/$code/$name.txt" "${args[@]}" >"$work/$code/$name.log" 2>&1; then
    echo "language-gallery: $code $name failed:" >&2
    tail -n 5 "$work/$code/$name.log" >&2
    return 1
  fi
}
export -f play
export here bin work

failed=0
for code in "${codes[@]}"; do
  rm -f "$here/docs/screenshots/$code"/*.png
  # One run at a time: the pictures come out the same at every run (on a
  # busy machine, runs side by side drew some edges differently).
  ls "$work"/*.txt | xargs -P 1 -I{} bash -c 'play "$0" "$1"' "$code" {} || failed=1
done
if command -v pngquant >/dev/null; then
  for code in "${codes[@]}"; do
    pngquant --force --skip-if-larger --quality 70-95 --ext .png "$here/docs/screenshots/$code"/*.png || true
  done
fi
[ "$failed" -eq 0 ] || exit 1
for code in "${codes[@]}"; do echo "$code: $(ls "$here/docs/screenshots/$code" | wc -l) pictures"; done

# The page: each screen in every language there are pictures of, four to a
# row.
screens=(card "The reception's diagnosis card"
         popup-bugs "The bunny's bugs popup"
         popup-bones "The panda's bones popup"
         treatment-done "The wrap-up: Treatment Done!"
         quit-question "The main menu's quit question"
         video-question "The main menu's video question"
         gate-hold "The grown-ups' gate: hold"
         gate-sum "The grown-ups' gate: the sum in words"
         gate-wait "The grown-ups' gate after a wrong answer"
         consent "The first start's privacy consent"
         turn-device "An upright window: please turn me")
all=()
for f in "$here"/assets/lang/*.json; do
  c="$(basename "$f" .json)"
  [ -d "$here/docs/screenshots/$c" ] && all+=("$c")
done
page="$here/docs/screenshots-languages.md"
{
  echo "# Screenshots in every language"
  echo
  echo "The screens with words, in each language the game ships (\`assets/lang/\`), headless at 960 x 540"
  echo "(the upright notice at 540 x 960). Made by one command after a build, which also writes this page:"
  echo
  echo "    scripts/language-gallery.sh [--build DIR] [CODE...]"
  echo
  echo "The first start, the menu and the card come from the scenarios in \`scripts/gallery/\`; the popups"
  echo "and the wrap-up from the patients' own scenarios (\`assets/scenarios/bunny.txt\`, \`panda.txt\`), cut"
  echo "where the popup shows. Every run is played with \`--lang CODE\`. That every text fits its box in"
  echo "every language, and that the font has every letter, is tested (\`tests/game/text_fit_test.cpp\`,"
  echo "\`tests/game/font_coverage_test.cpp\`); these pictures are for the eye. The dog's stomach popup"
  echo "shows no words (its line is only spoken), so it has no picture here."
  for ((i = 0; i < ${#screens[@]}; i += 2)); do
    name="${screens[i]}" title="${screens[i+1]}"
    echo
    echo "## $title"
    echo
    echo "| | | | |"
    echo "|---|---|---|---|"
    row=""
    n=0
    for c in "${all[@]}"; do
      row+="| ![$title ($c)](screenshots/$c/$name.png)<br>$c "
      n=$((n + 1))
      if [ $((n % 4)) -eq 0 ]; then echo "$row|"; row=""; fi
    done
    if [ -n "$row" ]; then echo "$row|"; fi
  done
} >"$page"
echo "wrote ${page#$here/}"
