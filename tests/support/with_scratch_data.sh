#!/bin/sh
# Runs one test process with data directories of its own under the scratch root $1: the station's
# calibration files and history never change a test's result, and no test changes them.
root=$1
shift
mkdir -p "$root" && dir=$(mktemp -d "$root/XXXXXXXX") || exit 1
export XDG_DATA_HOME="$dir/data" QVRLX_CAL_DIR="$dir/data/qv-rlx/cal"
"$@"
rc=$?
rm -rf "$dir"
# A process ended by a signal is reported as such.
[ "$rc" -gt 128 ] && [ "$rc" -lt 160 ] && kill -s "$(kill -l "$rc")" $$
exit "$rc"
