#!/usr/bin/env bash
# The crowd scenario with two builds of the game, alternating run by run on
# one core, so both see the same moments of a machine whose speed drifts.
# For each crowd size, prints the median and best time per frame of each
# build, and the new build's median and best over the old's.
#   bench/crowd_compare.sh OLD_BINARY [NEW_BINARY] [RUNS]
# CORE picks the core (default 3); SIZES the crowd sizes (default "50 100 200 400").
set -euo pipefail
OLD=${1:?usage: bench/crowd_compare.sh OLD_BINARY [NEW_BINARY] [RUNS]}
NEW=${2:-build/release/apps/holdout/holdout}
RUNS=${3:-7}
CORE=${CORE:-3}
SIZES=${SIZES:-"50 100 200 400"}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

per_frame() {  # binary, crowd size -> microseconds per frame
  taskset -c "$CORE" "$1" --headless --scene 2 --crowd "$2" --seconds 19 --seed 7 \
    --data-dir "$(mktemp -d -p "$WORK")" 2>/dev/null | tail -n 1 | sed -nE 's/.*"usPerFrame":([0-9.]+).*/\1/p'
}

for n in $SIZES; do
  old=()
  new=()
  for _ in $(seq "$RUNS"); do
    o=$(per_frame "$OLD" "$n")
    w=$(per_frame "$NEW" "$n")
    [ -n "$o" ] && [ -n "$w" ] || { echo "crowd $n: a run printed no summary" >&2; exit 1; }
    old+=("$o")
    new+=("$w")
  done
  printf '%s\n' "${old[@]}" | sort -g >"$WORK/old"
  printf '%s\n' "${new[@]}" | sort -g >"$WORK/new"
  awk -v n="$n" -v runs="$RUNS" '
    FNR == 1 { file++ }
    { v[file, FNR] = $1 }
    END {
      mid = int((runs + 1) / 2)
      printf "crowd %s: old median %.0f us, best %.0f us; new median %.0f us, best %.0f us; new/old %.3f (medians), %.3f (bests)\n",
        n, v[1, mid], v[1, 1], v[2, mid], v[2, 1], v[2, mid] / v[1, mid], v[2, 1] / v[1, 1]
    }' "$WORK/old" "$WORK/new"
done
