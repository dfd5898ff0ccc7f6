#!/usr/bin/env bash
# Remakes docs/layout-sheet.png: the menu, the HUD and game over, each at
# 4:3 (1024x768), 16:9 (1280x720) and 21:9 (2560x1080), taken by the game
# itself (--screenshot in a window on a virtual display) and laid out a row
# per screen by the contact_sheet tool. Build first (./holdout.sh test or
# cmake --build build/release); takes about a minute (the game-over shots
# wait for a zombie to reach the player in real time).
#   tools/contact_sheet.sh [OUT.png]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
BUILD=${HOLDOUT_BUILD:-build/release}
GAME=$BUILD/apps/holdout/holdout
SHEET=$BUILD/tests/contact_sheet
OUT=${1:-docs/layout-sheet.png}
[ -x "$GAME" ] && [ -x "$SHEET" ] || { echo "build first: cmake --build $BUILD" >&2; exit 1; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
SIZES=(1024x768 1280x720 2560x1080)

# One shot: NAME SIZE then the game's options.
shot() {
  local name=$1 size=$2
  shift 2
  tests/e2e/xvfb.sh -s "-screen 0 2560x1600x24" "$GAME" --size "$size" --data-dir "$WORK/data-$name-$size" \
    --screenshot "$WORK/$name-$size.png" "$@" >/dev/null 2>"$WORK/$name-$size.log"
}
pids=()
for size in "${SIZES[@]}"; do
  # The menu after a first visit (consent given, no rate prompt) with the banner up.
  mkdir -p "$WORK/data-menu-$size"
  shot menu "$size" --scene 1 --accept-consent --input-script tools/contact_sheet_menu.txt --at 3 --seconds 3.1 &
  pids+=($!)
  shot hud "$size" --scene 2 --seed 7 --accept-consent --at 6 --seconds 6.1 &
  pids+=($!)
  shot gameover "$size" --scene 2 --seed 3 --ad-fill 0 --at 32 --seconds 32.1 &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done
rows=()
for name in menu hud gameover; do
  for size in "${SIZES[@]}"; do rows+=("$WORK/$name-$size.png"); done
  rows+=(--)
done
unset 'rows[${#rows[@]}-1]'
"$SHEET" "$OUT" 270 "${rows[@]}"
echo "wrote $OUT"
