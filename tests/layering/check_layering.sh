#!/usr/bin/env bash
# check_layering.sh SOURCE_DIR: fails when an include runs against the program's layering.
#   exec   <- dmm <- switch <- relay, rcard      (each may include only the layers to its left)
#   exec, switch <- diag <- history              (observers of the run record)
# The executive reaches the layers above it only through the step registry and the start-up and
# exit hooks. Product code never includes the virtual bench, and never by relative path.
set -u
top=${1:?source directory}
cd "$top" || exit 2
declare -A allowed=(
  [exec]="exec"
  [dmm]="exec dmm"
  [switch]="exec dmm switch"
  [relay]="exec dmm switch relay"
  [rcard]="exec dmm switch rcard"
  [diag]="exec switch diag"
  [history]="exec switch diag history"
)
bad=0
for layer in "${!allowed[@]}"; do
  [ -d "app/$layer" ] || continue
  while IFS=: read -r file line text; do
    target=$(sed -E 's/.*#include "([a-z]+)\/.*/\1/' <<<"$text")
    case " ${allowed[$layer]} " in *" $target "*) continue ;; esac
    echo "$file:$line: $layer must not include $target: $text"
    bad=1
  done < <(grep -rnE '^\s*#\s*include "(exec|dmm|switch|relay|rcard|diag|history)/' "app/$layer" --include='*.h' --include='*.cpp')
done
# A relative path would slip past the check above.
while IFS= read -r hit; do
  echo "$hit: the program includes its headers by layer folder, not by relative path"
  bad=1
done < <(grep -rnE '^\s*#\s*include "\.\./' app --include='*.h' --include='*.cpp')
# The bench plugs in below the platform layers; product folders never see it.
for dir in app seqlist tolvex tolpix tolwrap platform; do
  [ -d "$dir" ] || continue
  while IFS= read -r hit; do
    echo "$hit: product code must not include the virtual bench"
    bad=1
  done < <(grep -rnE '^\s*#\s*include "(sim/|switchbench/|benchdmm/|tvxcard/|tpxcard/)' "$dir" \
             --include='*.h' --include='*.cpp' --include='*.c')
done
[ $bad -eq 0 ] && echo "layering: every include runs downwards"
exit $bad
