#!/usr/bin/env bash
# Plays the shipped levels with the built-in player, each from a fresh state, on the release build:
#   scripts/verify-levels.sh            every shipped level
#   scripts/verify-levels.sh --sample   a fixed sample spread over them (every 6th: common, bonus
#                                       and challenge levels alike), quick enough for every CI run
# Prints one JSON line per level; exits 1 when a level is not won.
set -euo pipefail
cd "$(dirname "$0")/.."
SAMPLE_EVERY=6  # of the 85 shipped levels: 10 common, 2 bonus and 3 challenge levels
selection=()
case "${1:-}" in
  "") ;;
  --sample) selection=(--sample "$SAMPLE_EVERY") ;;
  *) echo "usage: scripts/verify-levels.sh [--sample]" >&2; exit 2 ;;
esac
scripts/build.sh release blockfall-level >&2  # its output apart from the report
jobs=$(nproc 2>/dev/null || echo 2)
build/release/blockfall-level verify --all "${selection[@]}" --jobs "$jobs" --assets "$PWD/assets"
