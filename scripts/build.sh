#!/usr/bin/env bash
# build.sh DIR [cmake options...]: configures (once) and builds the whole project into DIR.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-build}; shift || true
cmake -S "$top" -B "$top/$dir" -G Ninja "$@" >/dev/null
cmake --build "$top/$dir" -j"$(nproc)"
