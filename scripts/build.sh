#!/usr/bin/env bash
# Configures and builds one configuration: build.sh release|asan [targets…]
set -euo pipefail
cd "$(dirname "$0")/.."
config="${1:-release}"
shift || true
case "$config" in
  release) dir=build/release; flags=(-DCMAKE_BUILD_TYPE=Release) ;;
  # The sanitizer build is clang's, with the fuzz targets, unoptimised and with line tables only
  # (what a sanitizer's report needs; it compiles a quarter faster than -O1 -g). The release build
  # is gcc's, so every run builds with both compilers.
  asan)    dir=build/asan;    flags=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only -DBLOCKFALL_FUZZ=ON -DBLOCKFALL_BENCH=OFF)
           export CC=clang CXX=clang++ ;;
  debug)   dir=build/debug;   flags=(-DCMAKE_BUILD_TYPE=Debug) ;;
  *) echo "build.sh: unknown configuration '$config' (release, asan, debug)" >&2; exit 2 ;;
esac
generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
if [ "$config" = asan ] && [ -f "$dir/CMakeCache.txt" ] && ! grep -q '^BLOCKFALL_FUZZ:BOOL=ON' "$dir/CMakeCache.txt"; then
  echo "build.sh: $dir was configured before the sanitizer build moved to clang; configuring it afresh" >&2
  rm -rf "$dir"
fi
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S . -B "$dir" "${generator[@]}" "${flags[@]}" >/dev/null
fi
jobs=$(nproc 2>/dev/null || echo 2)
if [ $# -gt 0 ]; then
  cmake --build "$dir" --parallel "$jobs" --target "$@"
else
  cmake --build "$dir" --parallel "$jobs"
fi
