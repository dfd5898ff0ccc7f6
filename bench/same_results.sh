#!/usr/bin/env bash
# Speed work must not change what the game does: runs the same headless games
# with two builds of the game and compares their summaries, leaving out the
# fields that measure the machine (time per frame, memory). The games: three
# autoplayed two-minute games (seeds 3, 11, 17) and the crowd scenario at 50,
# 100, 200 and 400 zombies (19 game seconds, seed 7).
#   bench/same_results.sh OLD_BINARY [NEW_BINARY]
# Prints one line per game and exits 1 when any summary differs.
set -euo pipefail
OLD=${1:?usage: bench/same_results.sh OLD_BINARY [NEW_BINARY]}
NEW=${2:-build/release/apps/holdout/holdout}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

GAMES=("auto-3" "auto-11" "auto-17" "crowd-50" "crowd-100" "crowd-200" "crowd-400")

# The summary is one flat JSON object; the machine's figures are dropped from it.
summary() {
  local binary=$1 game=$2 kind=${2%-*} value=${2#*-} args
  if [ "$kind" = auto ]; then
    args=(--autoplay --seconds 120 --seed "$value")
  else
    args=(--crowd "$value" --seconds 19 --seed 7)
  fi
  "$binary" --headless --scene 2 "${args[@]}" --data-dir "$(mktemp -d -p "$WORK")" 2>/dev/null |
    sed -E 's/"(usPerFrame|maxFrameUs|residentMB|peakResidentMB|residentAfterFirstMinuteMB)":[^,}]*,?//g; s/,}/}/'
}

for game in "${GAMES[@]}"; do
  summary "$OLD" "$game" >"$WORK/$game.old" &
  summary "$NEW" "$game" >"$WORK/$game.new" &
  wait
done

status=0
for game in "${GAMES[@]}"; do
  if [ -s "$WORK/$game.old" ] && cmp -s "$WORK/$game.old" "$WORK/$game.new"; then
    echo "same:    $game $(cat "$WORK/$game.new")"
  else
    echo "DIFFERS: $game"
    diff "$WORK/$game.old" "$WORK/$game.new" || true
    status=1
  fi
done
exit $status
