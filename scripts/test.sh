#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite: once optimised (gcc), once under
# ASan+UBSan (clang), then every fuzz target briefly. The fuzz targets' regression inputs are also
# replayed by the suite; scripts/fuzz.sh --seconds 600 is the longer run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
for config in release asan; do
  echo "== $config build" >&2
  scripts/build.sh "$config"
  echo "== $config tests" >&2
  # LP_NUM_THREADS=0: Mesa's software renderer draws on the calling thread. Its worker threads,
  # still parked when a screenshot test exits, now and then crash LeakSanitizer's thread walk.
  LP_NUM_THREADS=0 ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-suppressions.txt" UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "build/$config" --output-on-failure --parallel "$jobs" --timeout 600
  if [ "$config" = release ]; then
    echo "== shipped levels (a sample; scripts/verify-levels.sh plays them all)" >&2
    scripts/verify-levels.sh --sample
  fi
done
echo "== fuzz targets" >&2
scripts/fuzz.sh --seconds "${BLOCKFALL_FUZZ_SECONDS:-10}"

