#!/usr/bin/env bash
# Start-up: from launching the game to a scene's first frame reaching the
# display, under Xvfb (started once beforehand, so its own start is not
# counted) on 2 cores, each launch on a fresh data folder. Three cases:
#   launch -> menu    the usual start: the loading scene, its 0.3 s wait, the menu
#   --scene 1 -> menu straight into the menu
#   --scene 2 -> game straight into a game
# Prints each launch's figure, then the best, median and worst of each case.
# With a second binary the launches alternate between the two, so both see
# the same moments of a machine whose speed drifts, and both are summed up.
#   bench/start_up.sh [BINARY] [RUNS] [OTHER_BINARY]
set -euo pipefail
BINARY=${1:-build/release/apps/holdout/holdout}
RUNS=${2:-5}
OTHER=${3:-}
CORES=${CORES:-0,1}     # the two cores the game may use
XVFB_CORES=${XVFB_CORES:-}  # where the X server runs (anywhere when empty)
WORK=$(mktemp -d)
trap 'kill "$XVFB_PID" 2>/dev/null || true; rm -rf "$WORK"' EXIT
for n in $(seq 90 140); do [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break; done
${XVFB_CORES:+taskset -c "$XVFB_CORES"} Xvfb ":$n" -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
XVFB_PID=$!
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.05; done
binaries=("$BINARY")
[ -n "$OTHER" ] && binaries+=("$OTHER")
summary() {  # label, figures...
  local label=$1
  shift
  printf '%s\n' "$@" | sort -g | awk -v l="$label" '{v[NR]=$1} END {printf "%s best %.3f s, median %.3f s, worst %.3f s\n", l, v[1], v[int((NR+1)/2)], v[NR]}'
}
# case: label, scene to start at, scene whose first frame is timed
for case in "launch->menu 0 1" "scene1->menu 1 1" "scene2->game 2 2"; do
  read -r label start shown <<<"$case"
  figures0=()
  figures1=()
  for run in $(seq "$RUNS"); do
    for which in "${!binaries[@]}"; do
      data="$WORK/data-$start-$run-$which"
      begin=$(date +%s.%N)
      DISPLAY=":$n" taskset -c "$CORES" "${binaries[$which]}" --scene "$start" --seconds 0.8 --data-dir "$data" 2>"$WORK/err" >/dev/null
      at=$(sed -n "s/.*first frame of scene $shown on screen at //p" "$WORK/err" | head -1)
      if [ -z "$at" ]; then echo "$label run $run: no frame of scene $shown was shown" >&2; cat "$WORK/err" >&2; exit 1; fi
      took=$(awk -v a="$at" -v b="$begin" 'BEGIN { printf "%.6f", a - b }')
      printf '%s run %s%s: %.3f s\n' "$label" "$run" "${OTHER:+ (${binaries[$which]})}" "$took"
      if [ "$which" = 0 ]; then figures0+=("$took"); else figures1+=("$took"); fi
    done
  done
  if [ -n "$OTHER" ]; then
    summary "$label $BINARY" "${figures0[@]}"
    summary "$label $OTHER" "${figures1[@]}"
  else
    summary "$label" "${figures0[@]}"
  fi
done
