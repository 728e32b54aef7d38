#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer (under AddressSanitizer and
# UndefinedBehaviorSanitizer) into build-fuzz/ and runs each for a while.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
# SECONDS per target (default 120); targets: preferences settings templates
# scenario command_line analytics ads_simulation reminders (default: all). New inputs are kept in
# build-fuzz/corpus/<target>/, findings go to build-fuzz/findings/<target>/.
# Exits 1 when a target found a fault.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-120}"
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(preferences settings templates scenario command_line analytics ads_simulation reminders)
jobs="${JOBS:-$(( $(nproc) < 6 ? $(nproc) : 6 ))}"

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DPAWCLINIC_FUZZ=ON -DPAWCLINIC_TESTS=OFF -DPAWCLINIC_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$jobs"

status=0
for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$t" "build-fuzz/findings/$t"
  echo "== fuzz_$t for ${seconds}s"
  if ! build-fuzz/tests/fuzz/"fuzz_$t" "build-fuzz/corpus/$t" "tests/fuzz/corpus/$t" \
      -dict=tests/fuzz/json.dict -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
      -artifact_prefix="build-fuzz/findings/$t/" -print_final_stats=1 2>"build-fuzz/findings/$t/log.txt"; then
    echo "fuzz_$t found a fault: see build-fuzz/findings/$t/"
    tail -40 "build-fuzz/findings/$t/log.txt"
    status=1
  else
    grep -E "stat::number_of_executed_units|stat::new_units_added" "build-fuzz/findings/$t/log.txt" || true
  fi
done
exit $status
