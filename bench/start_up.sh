#!/usr/bin/env bash
# Start-up to the menu: from launching the game to its menu's first frame on
# screen, under Xvfb (started once beforehand, so its own start is not
# counted) on 2 cores. Launches RUNS times from the loading scene (the usual
# start, with its 0.3 s hop to the menu) and RUNS times straight into the menu
# (--scene 1), each on a fresh data folder; prints each figure and the worst.
#   bench/menu_start.sh [BINARY] [RUNS]
set -euo pipefail
BINARY=${1:-build/release/apps/holdout/holdout}
RUNS=${2:-5}
WORK=$(mktemp -d)
trap 'kill "$XVFB_PID" 2>/dev/null || true; rm -rf "$WORK"' EXIT
for n in $(seq 90 140); do [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break; done
Xvfb ":$n" -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
XVFB_PID=$!
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.05; done
for scene in 0 1; do
  worst=0
  for run in $(seq "$RUNS"); do
    data="$WORK/data-$scene-$run"
    start=$(date +%s.%N)
    DISPLAY=":$n" taskset -c 0,1 "$BINARY" --scene "$scene" --seconds 1.2 --data-dir "$data" 2>"$WORK/err" >/dev/null
    shown=$(sed -n 's/.*first menu frame on screen at //p' "$WORK/err")
    took=$(echo "$shown - $start" | bc -l)
    printf 'scene %s run %s: %.3f s\n' "$scene" "$run" "$took"
    worst=$(echo "if ($took > $worst) $took else $worst" | bc -l)
  done
  printf 'scene %s worst: %.3f s\n' "$scene" "$worst"
done
