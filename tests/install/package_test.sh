#!/usr/bin/env bash
# package_test.sh BUILD_DIR: makes the .deb and checks its contents, its dependencies and, when
# lintian is installed, that lintian finds nothing at its default level.
set -u
build=${1:?build directory}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package test: $*"; exit 1; }
command -v dpkg-deb >/dev/null || { echo "package test: dpkg-deb not available"; exit 0; }
(cd "$build" && cpack -B "$work" >"$work/cpack.log" 2>&1) || { tail -30 "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/*.deb 2>/dev/null | head -n1)
[ -n "$deb" ] || fail "no .deb made"
depends=$(dpkg-deb -f "$deb" Depends)
# What the program and its libraries really link, found by dpkg-shlibdeps, plus the help viewer.
for need in libqt6widgets6 libfmt9 libpciaccess0 xdg-utils; do
  grep -q "$need" <<<"$depends" || fail "Depends lacks $need: $depends"
done
for unwanted in libgtest libbenchmark; do
  grep -q "$unwanted" <<<"$depends" && fail "Depends names a test library: $depends"
done
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/qv-rlx ./usr/share/qv-rlx/QV-RLX.INP ./usr/share/applications/qv-rlx.desktop \
         ./usr/share/qv-rlx/qv-rlx-report.schema.json ./usr/share/doc/qv-rlx/copyright \
         ./usr/share/doc/qv-rlx/changelog.gz "./usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/qv-rlx/libtolvex.so"; do
  grep -q " $f\$" <<<"$contents" || fail "$f is not in the package"
done
grep -q "tests/bin\|bench/bin\|fakedmm" <<<"$contents" && fail "the package holds test files"
description=$(dpkg-deb -f "$deb" Description)
# Two quoted pieces in CMake become a list: a ";" at the start of a line is the join.
grep -qE '(^|\s);' <<<"$description" && fail "the description holds a list separator: $description"
lint="lintian not installed"
if command -v lintian >/dev/null; then
  # Run as a user may: lintian refuses to run as root without this.
  lintian --allow-root --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1
  grep -E "^[EW]: " "$work/lintian.log" && fail "lintian: $(grep -cE '^[EW]: ' "$work/lintian.log") errors and warnings"
  lint="lintian clean"
fi
echo "package test: $(basename "$deb"), $lint, Depends: $depends"
