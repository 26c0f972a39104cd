#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds QV-RLX and starts it on the virtual bench:
# the GUI when a display is present, otherwise a headless demo run that prints its results.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh" build
cd "$top/build/bin"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec ./qv-rlx --bench demo "$@"
else
  exec ./qv-rlx --headless --bench demo --run all "$@"
fi
