#!/usr/bin/env bash
# Installs what is missing, builds, and plays: in a window when there is a display, else headless.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh release blockfall >&2
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/release/blockfall "$@"
fi
echo "No display found: running headless and printing what happens." >&2
exec build/release/blockfall --headless --frames 600 --trace-events "$@"
