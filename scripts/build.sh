#!/usr/bin/env bash
# Configures and builds one configuration: build.sh release|asan [targets…]
set -euo pipefail
cd "$(dirname "$0")/.."
config="${1:-release}"
shift || true
case "$config" in
  release) dir=build/release; flags=(-DCMAKE_BUILD_TYPE=Release) ;;
  asan)    dir=build/asan;    flags=(-DCMAKE_BUILD_TYPE=Debug -DBLOCKFALL_SANITIZE=ON -DBLOCKFALL_BENCH=OFF) ;;
  debug)   dir=build/debug;   flags=(-DCMAKE_BUILD_TYPE=Debug) ;;
  *) echo "build.sh: unknown configuration '$config' (release, asan, debug)" >&2; exit 2 ;;
esac
generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S . -B "$dir" "${generator[@]}" "${flags[@]}" >/dev/null
fi
jobs=$(nproc 2>/dev/null || echo 2)
if [ $# -gt 0 ]; then
  cmake --build "$dir" --parallel "$jobs" --target "$@"
else
  cmake --build "$dir" --parallel "$jobs"
fi
