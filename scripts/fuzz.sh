#!/usr/bin/env bash
# Runs the libFuzzer targets (built into the sanitizer build, build/asan, with clang) for N seconds
# each: fuzz.sh [--seconds N] [--parallel P] [TARGET…]   (all targets when none is named; P at a time,
# the machine's cores by default).
# Seeds: fuzz/corpus/<target>/ and the shipped files that suit the target; what the fuzzer finds
# goes to build/asan/fuzz-corpus/<target>/, a crash to build/asan/fuzz-crashes/<target>/ (commit a
# small crash input to fuzz/regressions/<target>/ with its fix, and the test suite replays it).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=60
parallel=$(nproc 2>/dev/null || echo 2)
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="${2:?--seconds needs a number}"; shift 2 ;;
    --parallel) parallel="${2:?--parallel needs a number}"; shift 2 ;;
    -h|--help) sed -n '2,7p' "$0"; exit 0 ;;
    -*) echo "fuzz.sh: unknown option '$1'" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
case "$seconds" in ''|*[!0-9]*) echo "fuzz.sh: --seconds needs a whole number" >&2; exit 2 ;; esac
case "$parallel" in ''|0|*[!0-9]*) echo "fuzz.sh: --parallel needs a whole number above 0" >&2; exit 2 ;; esac

all=$(sed -n 's/^    Target{"\([a-z0-9_]*\)".*/\1/p' fuzz/FuzzTargets.cpp)
if [ ${#targets[@]} -eq 0 ]; then read -r -a targets <<<"$(echo $all)"; fi
for target in "${targets[@]}"; do
  if ! grep -qx "$target" <<<"$all"; then
    echo "fuzz.sh: no target named '$target' (targets: $(echo $all))" >&2
    exit 2
  fi
done
dir=build/asan
scripts/build.sh asan "${targets[@]/#/fuzz_}"

# One target's run; prints its figures, or its failure and exits 1.
run_one() {
  local target="$1" work="$dir/fuzz-corpus/$1" crashes="$dir/fuzz-crashes/$1" log="$dir/fuzz-$1.log"
  local shipped=()
  case "$target" in
    level_file) shipped=(assets/StreamingAssets/SerializedLevels assets/StreamingAssets/SerializedBonuses
                         assets/StreamingAssets/SerializedChallenges) ;;
    level_json) shipped=(assets/levels/common assets/levels/challenge) ;;
    config) shipped=(assets/config) ;;
  esac
  mkdir -p "$work" "$crashes" "fuzz/corpus/$target"
  if ! ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "$dir/fuzz/fuzz_$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
        -max_len=65536 -print_final_stats=1 -artifact_prefix="$crashes/" \
        "$work" "fuzz/corpus/$target" "${shipped[@]}" >"$log" 2>&1; then
    echo "fuzz $target: FAILED; see $log and $crashes/"
    grep -E "ERROR: |SUMMARY: |Test unit written" "$log" | head -5 || true
    return 1
  fi
  echo "fuzz $target: $(grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$log" | tr '\n' ' ')"
}
export -f run_one
export dir seconds
echo "== fuzz ${#targets[@]} targets for ${seconds}s each, $parallel at a time" >&2
if ! printf '%s\n' "${targets[@]}" | xargs -P "$parallel" -I{} bash -c 'run_one {}' >&2; then
  echo "fuzz.sh: a target crashed (above)" >&2
  exit 1
fi
