#!/usr/bin/env bash
# Takes a screenshot of every stage of every scenario script in
# assets/scenarios (before each stage's comment block and at the end) and
# of the sandbox, headless at 1280 x 720, into OUT. Used to check that a
# drawing change leaves the screens as they were:
#
#   bench/capture_shots.sh build/pawclinic build/shots-before
#   ... change, build ...
#   bench/capture_shots.sh build/pawclinic build/shots-after
#   for f in build/shots-before/*.png; do
#     build/bench/shot_diff "$f" "build/shots-after/$(basename "$f")" 24; done
set -euo pipefail
BIN="$(realpath "$1")"
OUT="$(realpath -m "$2")"
cd "$(dirname "$0")/.."
mkdir -p "$OUT/scripts"
rm -f "$OUT"/*.png
for src in assets/scenarios/*.txt; do
  name="$(basename "$src" .txt)"
  awk -v out="$OUT" -v name="$name" '
    function shot() { printf "screenshot %s/%s-%02d.png\n", out, name, ++n }
    /^[ \t]*$/ { blank = 1; print; next }
    /^#/ { if (blank && started) shot(); blank = 0; print; next }
    { blank = 0; if ($1 != "set-pref" && $1 != "remote") started = 1; print }
    END { if (started) shot() }' "$src" > "$OUT/scripts/$name.txt"
done
printf 'wait 1\nscreenshot %s/sandbox-01.png\n' "$OUT" > "$OUT/scripts/sandbox.txt"
run() {
  local script="$1" name extra=()
  name="$(basename "$script" .txt)"
  [ "$name" = sandbox ] && extra=(--sandbox)
  # A scenario's leading comment lines may name the options it is played
  # with (`# args: --autoplay`) and its environment (`# env: LANG=de_DE.UTF-8`),
  # as the scenario tests read them; like them, no locale of this machine
  # reaches the run.
  local line more=() env=(-u LC_ALL -u LC_MESSAGES -u LANG -u LANGUAGE)
  while IFS= read -r line; do
    [[ "$line" == "#"* ]] || break
    if [[ "$line" == "# args:"* ]]; then
      read -r -a more <<<"${line#\# args:}"
      extra+=("${more[@]}")
    elif [[ "$line" == "# env:"* ]]; then
      read -r -a more <<<"${line#\# env:}"
      env+=("${more[@]}")
    fi
  done <"$script"
  rm -rf "$OUT/data-$name"
  env "${env[@]}" "$BIN" --headless --data-dir "$OUT/data-$name" --script "$script" "${extra[@]}" \
    >"$OUT/scripts/$name.log" 2>&1 || echo "$name: exit $? (see $OUT/scripts/$name.log)"
}
export -f run
export BIN OUT
ls "$OUT"/scripts/*.txt | xargs -P "${JOBS:-4}" -I{} bash -c 'run {}'
ls "$OUT"/*.png | wc -l
