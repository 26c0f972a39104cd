#!/usr/bin/env bash
# run_fuzz.sh TARGET SEED_DIR SECONDS: runs a libFuzzer target over its seed corpus and then for
# SECONDS more. New inputs go to a scratch folder, so the repository's corpus only changes by hand.
# A crash leaves its input in the scratch folder's artifacts, printed here with a hex dump, to be
# added to the seed corpus and to the normal suite.
set -u
target=${1:?target}; seeds=${2:?seed folder}; seconds=${3:-15}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$work/artifacts"
dirs=("$work/corpus")
# Undefined behaviour stops the run like a crash does, with the input that found it.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
[ -d "$seeds" ] && dirs+=("$seeds")
"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
  -artifact_prefix="$work/artifacts/" "${dirs[@]}" >"$work/log" 2>&1
rc=$?
grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb|INFO: seed corpus)" "$work/log"
if [ $rc -ne 0 ]; then
  tail -60 "$work/log"
  for f in "$work"/artifacts/*; do
    [ -e "$f" ] || continue
    echo "input that failed: $(basename "$f") ($(stat -c %s "$f") bytes)"
    od -A x -t x1z "$f" | head -40
  done
fi
exit $rc
