#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything and runs the whole test suite.
# test.sh --sanitize runs it in a separate AddressSanitizer + UndefinedBehaviorSanitizer build made
# with clang, so that the plain build (g++) and this one keep both compilers clean.
# test.sh --fuzz builds every libFuzzer target with clang (ASan + UBSan) and runs each over its seed
# corpus and for a short bounded time.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/install-deps.sh" --tests
dir=build; opts=()
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-asan; opts=(-DQVRLX_SANITIZE=ON -DQVRLX_BENCH=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
fi
export QT_QPA_PLATFORM=offscreen
if [ "${1:-}" = "--fuzz" ]; then
  # g++ has no libFuzzer, so the fuzz targets get a clang build of their own holding only them.
  BUILD_TARGET=fuzz_targets "$top/scripts/build.sh" build-fuzz -DQVRLX_FUZZ=ON -DQVRLX_BENCH=OFF \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
  cd "$top/build-fuzz" && exec ctest --output-on-failure -j"$(nproc)" --timeout 600 -L fuzz
fi
"$top/scripts/build.sh" "$dir" "${opts[@]}"
cd "$top/$dir" && ctest --output-on-failure -j"$(nproc)" --timeout 600
