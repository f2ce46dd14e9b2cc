#!/usr/bin/env bash
# The built-in player's long run: plays 50, then 500 levels headless (each from a fresh data folder)
# and prints the peak memory of each run and the error lines it logged.
#   soak.sh [BUILD_DIR] [SHORT LONG]     (defaults: build/release 50 500)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
short="${2:-50}"
long="${3:-500}"
game="$build/blockfall"
if [ ! -x "$game" ]; then echo "soak.sh: $game is not built (scripts/build.sh release)" >&2; exit 2; fi
scratch=$(mktemp -d /tmp/blockfall-soak.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
status=0
declare -A peak
for levels in "$short" "$long"; do
  data="$scratch/data-$levels"
  mkdir -p "$data"
  if ! /usr/bin/time -f '%M' -o "$scratch/rss-$levels" "$game" --headless --bot --levels "$levels" --data-dir "$data" \
      >"$scratch/out-$levels" 2>"$scratch/err-$levels"; then
    echo "soak.sh: the run of $levels levels failed:" >&2
    tail -n 5 "$scratch/err-$levels" >&2
    status=1
  fi
  peak[$levels]=$(tail -n 1 "$scratch/rss-$levels")
  errors=$(grep -c -E '^\[(error|exception)\]' "$scratch/err-$levels" || true)
  played=$(grep -c '"result":' "$scratch/out-$levels" || true)
  echo "levels=$levels played=$played peak_rss_kb=${peak[$levels]} error_lines=$errors"
  if [ "$errors" -gt 0 ]; then grep -m 5 -E '^\[(error|exception)\]' "$scratch/err-$levels" | sed 's/^/  /'; status=1; fi
done
growth=$(( (peak[$long] - peak[$short]) * 100 / peak[$short] ))
echo "peak memory after $long levels is ${growth}% above that after $short"
if [ "$growth" -gt 10 ]; then status=1; fi
exit $status
