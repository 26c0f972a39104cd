#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the program need; with --tests also what only the
# tests use (a headless browser that opens the HTML reports, the PostgreSQL server the history
# tests start in a temporary directory, lintian for the package).
set -euo pipefail
pkgs=(build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
      qt6-base-dev libgl-dev libfmt-dev nlohmann-json3-dev liblxi-dev libtirpc-dev libpciaccess-dev
      libsqlite3-dev libpq-dev
      libgtest-dev libgmock-dev libbenchmark-dev xdg-utils help2man file dpkg-dev)
[ "${1:-}" = "--tests" ] && pkgs+=(chromium postgresql lintian)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
