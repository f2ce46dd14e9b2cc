#!/usr/bin/env bash
# Installs what is missing, builds, and plays: in a window when there is a display; without one it
# says so and lets the built-in player play a few levels headless, printing what happens.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh release blockfall >&2
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/release/blockfall "$@"
fi
echo "No display found: the built-in player plays five levels headless (one JSON line per level)." >&2
exec build/release/blockfall --headless --bot --levels 5 "$@"
