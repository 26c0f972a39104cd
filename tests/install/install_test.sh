#!/usr/bin/env bash
# install_test.sh BUILD_DIR: installs into a temporary prefix and runs the installed program
# headless on the demo bench, as a user of the package would, with a home of its own.
set -u
build=${1:?build directory}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() { echo "install test: $*"; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install failed"; }
libdir=$(find "$prefix" -type d -path '*/lib*/qv-rlx' | head -n1)
for f in bin/qv-rlx share/qv-rlx/QV-RLX.INP share/qv-rlx/qv-rlx.ruv share/qv-rlx/Description/QV-RLX_help.html \
         share/qv-rlx/qv-rlx-report.schema.json share/qv-rlx/qv-rlx.png share/doc/qv-rlx/copyright \
         share/qv-rlx/Description/PathResistanceCalculation.htm share/applications/qv-rlx.desktop \
         share/icons/hicolor/scalable/apps/qv-rlx.svg include/tolvex/tolvex.h; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done
[ -n "$libdir" ] && [ -e "$libdir/libtolvex.so" ] && [ -e "$libdir/libqvbenchdmm.so" ] || fail "libraries missing"
if command -v help2man >/dev/null; then
  man=$prefix/share/man/man1/qv-rlx.1.gz
  [ -e "$man" ] || fail "man page missing"
  for section in SYNOPSIS OPTIONS '"EXIT STATUS"' ENVIRONMENT FILES EXAMPLES; do
    zgrep -q "^\.SH $section" "$man" || fail "the man page has no $section section"
  done
  for text in headless kd837:N QVRLX_CAL_DIR QVRLX_VISA_LIBRARY QVRLX_NIDMM_LIBRARY; do
    zgrep -q -- "$text" "$man" || fail "the man page does not name $text"
  done
fi
[ "$(ls "$prefix/bin")" = "qv-rlx" ] || fail "bin/ holds more than the program: $(ls "$prefix/bin")"
if ldd "$prefix/bin/qv-rlx" | grep -q "$build/bin"; then fail "the installed program loads libraries from the build tree"; fi

# A user with a home of their own, started from elsewhere; the installed tree is never written.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$HOME" && cd "$HOME" || fail "no home"
before=$(find "$prefix" -type f -newer "$work/install.log" | wc -l)
# The obvious first command: the demo bench's own DMM and first module, without naming them.
"$prefix/bin/qv-rlx" --headless --bench demo --run all >"$work/out" 2>"$work/err"
rc=$?
[ $rc -eq 0 ] || { tail -20 "$work/out" "$work/err"; fail "the installed program exited $rc"; }
passes=$(grep -c PASS "$work/out")
[ "$passes" -gt 100 ] || fail "only $passes verdicts passed"
grep -q FAIL "$work/out" && fail "a verdict failed"
grep -q "using the bench's own DMM" "$work/err" || fail "the bench's DMM was taken without a word"
[ -s "$XDG_CONFIG_HOME/qv-rlx/qv-rlx.ruv" ] || fail "the defined test list was not set up in the user's directory"
after=$(find "$prefix" -type f -newer "$work/install.log" | wc -l)
[ "$before" -eq "$after" ] || fail "the program wrote into its installed tree"
echo "install test: installed to $prefix, $passes verdicts passed"
