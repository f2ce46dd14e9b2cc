#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan+UBSan, build/fuzz) and runs the named targets, or all of
# them, for N seconds each: fuzz.sh [--seconds N] [--jobs J] [--parallel P] [TARGET…]
# (--jobs: libFuzzer processes per target; --parallel: targets fuzzed at the same time).
# Seeds: fuzz/corpus/<target>/ and the shipped files that suit the target; what the fuzzer finds
# goes to build/fuzz/corpus/<target>/, a crash to build/fuzz/crashes/<target>/ (commit a small
# crash input to fuzz/regressions/<target>/ with its fix, and the test suite replays it).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=60
jobs=1
parallel_targets=1
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="${2:?--seconds needs a number}"; shift 2 ;;
    --jobs) jobs="${2:?--jobs needs a number}"; shift 2 ;;
    --parallel) parallel_targets="${2:?--parallel needs a number}"; shift 2 ;;
    -h|--help) sed -n '2,7p' "$0"; exit 0 ;;
    -*) echo "fuzz.sh: unknown option '$1'" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
for number in "$seconds" "$jobs" "$parallel_targets"; do
  case "$number" in ''|*[!0-9]*) echo "fuzz.sh: --seconds, --jobs and --parallel need whole numbers" >&2; exit 2 ;; esac
done
if [ "$parallel_targets" -lt 1 ]; then parallel_targets=1; fi

dir=build/fuzz
if [ ! -f "$dir/CMakeCache.txt" ]; then
  generator=()
  if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
  CC=clang CXX=clang++ cmake -S . -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBLOCKFALL_FUZZ=ON -DBLOCKFALL_TESTS=OFF -DBLOCKFALL_BENCH=OFF >/dev/null
fi
all=$(sed -n 's/^    Target{"\([a-z0-9_]*\)".*/\1/p' fuzz/FuzzTargets.cpp)
if [ ${#targets[@]} -eq 0 ]; then read -r -a targets <<<"$(echo $all)"; fi
for target in "${targets[@]}"; do
  if ! grep -qx "$target" <<<"$all"; then
    echo "fuzz.sh: no target named '$target' (targets: $(echo $all))" >&2
    exit 2
  fi
done
cmake --build "$dir" --parallel "${BLOCKFALL_BUILD_JOBS:-$(nproc 2>/dev/null || echo 2)}" --target "${targets[@]/#/fuzz_}"

# Shipped files that seed a target beside its committed corpus.
shipped() {
  case "$1" in
    level_file) echo assets/StreamingAssets/SerializedLevels assets/StreamingAssets/SerializedBonuses \
                     assets/StreamingAssets/SerializedChallenges ;;
    level_json) echo assets/levels/common assets/levels/challenge ;;
    config) echo assets/config ;;
  esac
}

parallel=()
if [ "$jobs" -gt 1 ]; then parallel=(-jobs="$jobs" -workers="$jobs"); fi
# One target's run; its log is $dir/<target>.log, and a failed run leaves $dir/<target>.failed.
fuzz_one() {
  local target="$1" work="$dir/corpus/$1" crashes="$dir/crashes/$1"
  mkdir -p "$work" "$crashes" "fuzz/corpus/$target"
  rm -f "$dir/$target.failed"
  echo "== fuzz $target for ${seconds}s" >&2
  # shellcheck disable=SC2046
  if ! ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "$dir/fuzz/fuzz_$target" -max_total_time="$seconds" "${parallel[@]}" \
        -rss_limit_mb=2048 -timeout=10 -max_len=65536 -print_final_stats=1 \
        -artifact_prefix="$crashes/" "$work" "fuzz/corpus/$target" $(shipped "$target") \
        >"$dir/$target.log" 2>&1; then
    touch "$dir/$target.failed"
    echo "fuzz.sh: $target failed; see $dir/$target.log and $crashes/" >&2
    grep -E "ERROR: |SUMMARY: |Test unit written" "$dir/$target.log" | head -5 >&2 || true
  fi
  { echo -n "$target: "; grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb" "$dir/$target.log" | tr '\n' ' '; echo; } >&2 || true
}

running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$parallel_targets" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  fuzz_one "$target" &
  running=$((running + 1))
done
wait || true
failed=()
for target in "${targets[@]}"; do
  if [ -e "$dir/$target.failed" ]; then failed+=("$target"); fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz.sh: crashes in: ${failed[*]}" >&2
  exit 1
fi
