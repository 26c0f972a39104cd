#!/usr/bin/env bash
# build.sh DIR [cmake options...]: configures and builds the whole project into DIR (only the target
# $BUILD_TARGET when it is set). Compiles go through ccache when it is installed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-build}; shift || true
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S "$top" -B "$top/$dir" -G Ninja "${launcher[@]}" "$@" >/dev/null
cmake --build "$top/$dir" -j"$(nproc)" ${BUILD_TARGET:+--target "$BUILD_TARGET"}
