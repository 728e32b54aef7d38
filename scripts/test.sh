#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite headless, in five builds:
#   build/        g++, the normal build (the one scripts/play.sh runs)
#   build-asan/   g++ with AddressSanitizer and UndefinedBehaviorSanitizer
#                 (-O1, no benchmarks); any report fails the test it hit
#   build-tsan/   g++ with ThreadSanitizer (no benchmarks); any report fails
#                 the test it hit (docs/threads.md, tests/tsan.supp)
#   build-clang/  clang++ 14, so the code stays portable C++
#   build-web/    the page (scripts/web.sh --testers), played in headless Chromium
# PAWCLINIC_TEST_BUILDS picks fewer, e.g. PAWCLINIC_TEST_BUILDS=main for a
# quick local run; CI runs all five. Every build's tests run even when an
# earlier build's fail; the script fails at the end, naming them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
jobs="${PAWCLINIC_JOBS:-$(nproc)}"  # PAWCLINIC_JOBS: fewer on a shared machine
builds="${PAWCLINIC_TEST_BUILDS:-main asan tsan clang web}"

failed=()
run_tests() {
  echo "== tests: $1"
  ctest --test-dir "$1" --output-on-failure -j "$jobs" || failed+=("$1")
}

for b in $builds; do
  case "$b" in
    main)
      run_tests build
      ;;
    asan)
      san="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
      cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPAWCLINIC_BENCH=OFF \
        -DCMAKE_CXX_FLAGS="-O1 -g $san" -DCMAKE_EXE_LINKER_FLAGS="$san" >/dev/null
      cmake --build build-asan -j "$jobs"
      # Exit codes of their own, so a report is never taken for a scenario's
      # expected exit code 1 or 2.
      ASAN_OPTIONS="detect_leaks=1:exitcode=86:strict_string_checks=1" \
        UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:exitcode=87" \
        run_tests build-asan
      ;;
    tsan)
      san="-fsanitize=thread -fno-omit-frame-pointer"
      cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPAWCLINIC_BENCH=OFF \
        -DCMAKE_CXX_FLAGS="$san" -DCMAKE_EXE_LINKER_FLAGS="$san" >/dev/null
      cmake --build build-tsan -j "$jobs"
      # Every report is printed; a run that had one ends with an exit code
      # of its own, never taken for a scenario's expected 1 or 2.
      TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp:halt_on_error=0:exitcode=88:second_deadlock_stack=1" \
        run_tests build-tsan
      ;;
    clang)
      clangxx="$(command -v clang++-14 || command -v clang++)"
      CXX="$clangxx" cmake -S . -B build-clang -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
      cmake --build build-clang -j "$jobs"
      run_tests build-clang
      ;;
    web)
      # The first run installs emscripten and Chromium and builds the
      # libraries for the browser (a few minutes); later runs reuse them.
      # A testers' build: bad page parameters show on the page too.
      if PAWCLINIC_JOBS="$jobs" scripts/web.sh --testers; then
        echo "== tests: build-web (headless Chromium)"
        node tests/web/browser_test.mjs build-web || failed+=(build-web)
      else
        failed+=("build-web (the build)")
      fi
      ;;
    *)
      echo "unknown build '$b' in PAWCLINIC_TEST_BUILDS (main, asan, tsan, clang, web)" >&2
      exit 2
      ;;
  esac
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "tests failed in: ${failed[*]}" >&2
  exit 1
fi
