#!/usr/bin/env bash
# The browser build's budgets, each printed with its figure, the budget and
# pass or fail: the download, start-up, frame times beside the desktop game's
# (the same cores, the same run) and the page's memory over a long game.
# Chromium runs headless with software WebGL, the desktop game under Xvfb with
# Mesa's software GL (llvmpipe); both pinned to CORES. The frame times are
# measured on two WebGL backends, each beside the desktop game: SwiftShader
# (the browser tests' own) and ANGLE over Mesa's llvmpipe, the desktop game's
# rasteriser, so that row compares like with like.
#   bench/web_budgets.sh [WEB_DIR] [BINARY]
# Environment: CORES (default 0,1), RUNS (frame-time runs of each side,
# alternating, default 3), STARTS (page loads timed, default 5),
# MEMORY_MINUTES (default 10; 0 skips the memory run), PARTS (the measures to
# run, default "startup frames auto crowd memory").
# Exit status 1 when a budget fails, 2 when a measurement cannot run.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
WEB=${1:-build/web}
BINARY=${2:-build/release/apps/holdout/holdout}
CORES=${CORES:-0,1}
RUNS=${RUNS:-3}
STARTS=${STARTS:-5}
MEMORY_MINUTES=${MEMORY_MINUTES:-10}
PARTS=" ${PARTS:-startup frames auto crowd memory} "
export HOLDOUT_NODE_MODULES=${HOLDOUT_NODE_MODULES:-$PWD/build/web-node/node_modules}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failed=0

log() { printf '[web-budgets] %s\n' "$*" >&2; }
page() { node bench/web/web-bench.mjs "$1" --web "$WEB" --cores "$CORES" "${@:2}" | tail -n 1; }
field() { node -e 'let v=JSON.parse(process.argv[1]);for(const k of process.argv[2].split("."))v=v[k];console.log(v)' "$1" "$2"; }
# label, figure, unit, budget, pass (1/0)
verdict() {
  local result=FAIL
  [ "$5" = 1 ] && result=pass || failed=1
  printf '%-52s %10s %-3s budget %8s %-3s %s\n' "$1" "$2" "$3" "$4" "$3" "$result"
}
at_most() { awk -v a="$1" -v b="$2" 'BEGIN { print (a + 0 <= b + 0) ? 1 : 0 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# Both sides step the game by the same fixed time a frame, so that each frame
# shows the same moment of the same game on both: with real time the slower
# side would cover more of the game in its frames (the crowd nearer, the
# player perhaps dead).
FRAME_DT=0.016667
# The desktop game's frame times (--bench-frames: median and p99 of the
# frames' own time, vsync off) under an X server of its own. The budget's rows
# draw both sides at graphics quality high, the same whole 1280x720 picture
# (the automatic quality may choose differently on each side).
native_frames() {  # crowd size [quality [warm-up frames]] -> JSON line
  tests/e2e/xvfb.sh -s "-screen 0 1280x720x24 -nolisten tcp" taskset -c "$CORES" "$BINARY" --scene 2 --crowd "$1" \
    --seed 7 --size 1280x720 --accept-consent --quality "${2:-high}" --dt "$FRAME_DT" --bench-frames 600 --bench-warm-up "${3:-0}" \
    --data-dir "$(mktemp -d -p "$WORK")" 2>/dev/null | tail -n 1
}
web_frames() {  # crowd size, backend [quality [warm-up frames]] -> JSON line
  page frames --query "scene=2&crowd=$1&seed=7&size=1280x720&accept-consent&quality=${3:-high}&dt=$FRAME_DT" --frames 600 \
    --skip "${4:-0}" --backend "$2"
}
# The WebGL backends of the frame-time rows (web/test/harness.mjs) and the
# device each must report, lest a fallback be measured under its name.
BACKENDS=(swiftshader mesa)
declare -A BACKEND_NAME=([swiftshader]="SwiftShader" [mesa]="ANGLE on Mesa llvmpipe")
declare -A BACKEND_DEVICE=([swiftshader]="SwiftShader" [mesa]="llvmpipe")
# Median of the runs' figures: list of JSON lines, field.
median_of() {
  local key=$1
  shift
  for line in "$@"; do field "$line" "$key"; done | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'
}

# The machine may be shared: the load average says how much the figures can be trusted.
echo "Chromium and the desktop game on cores $CORES; load average before $(cut -d' ' -f1-3 /proc/loadavg)"

# Download and start-up: fresh profiles, loopback, no cache.
if [[ $PARTS == *" startup "* ]]; then
log "page loads: $STARTS, each with a fresh profile"
startup=$(page startup --runs "$STARTS")
[ -n "$startup" ] || { log "the start-up runs failed"; exit 2; }
echo "startup: $startup" >&2
wire=$(field "$startup" wireBytes)
files=$(du -cb "$WEB"/*.gz | tail -n 1 | cut -f1)
echo "download: $wire bytes on the wire (headers included) until the menu; the .gz files $files bytes"
verdict "download (gzip, all files)" "$(awk -v b="$wire" 'BEGIN { printf "%.2f", b / 1e6 }')" MB 6 "$(at_most "$wire" 6000000)"
menu=$(field "$startup" menuMs.median)
bar=$(field "$startup" barShownMs.median)
echo "menu's first frame ms after navigation: $(field "$startup" menuMs.all) (worst $(field "$startup" menuMs.worst))"
echo "progress bar shown ms after navigation: $(field "$startup" barShownMs.all) (first paint $(field "$startup" firstPaintMs.all))"
verdict "first menu frame (median of $STARTS)" "$(ratio "$menu" 1000)" s 3 "$(at_most "$menu" 3000)"
verdict "progress bar shown (median of $STARTS)" "$(ratio "$bar" 1000)" s 0.5 "$(at_most "$bar" 500)"
fi

# RUNS alternating runs of the desktop game and of the page on each backend,
# at 1280x720: NATIVES (JSON lines) and WEBS[backend] (JSON lines, one a
# line). The page must draw on the backend's own device.
declare -A WEBS=()
run_sides() {  # crowd size, quality, warm-up frames
  local r b n w device
  NATIVES=()
  WEBS=()
  for ((r = 0; r < RUNS; ++r)); do
    n=$(native_frames "$1" "$2" "$3")
    [ -n "$n" ] || { log "a frame-time run printed nothing"; exit 2; }
    echo "  native: $n" >&2
    NATIVES+=("$n")
    for b in "${BACKENDS[@]}"; do
      w=$(web_frames "$1" "$b" "$2" "$3")
      [ -n "$w" ] || { log "a frame-time run printed nothing"; exit 2; }
      echo "  page ($b): $w" >&2
      device=$(field "$w" device)
      [[ $device == *"${BACKEND_DEVICE[$b]}"* ]] || { log "the $b backend drew on '$device'"; exit 2; }
      WEBS[$b]+="$w"$'\n'
    done
  done
}
# The page's runs on BACKEND into LINES.
web_lines() { mapfile -t LINES < <(printf '%s' "${WEBS[$1]}"); }

# Frame times at 1280x720: the desktop game and the page on each backend in turn.
[[ $PARTS == *" frames "* ]] && crowds="120 200" || crowds=""
for crowd in $crowds; do
  log "frame times with $crowd zombies: $RUNS runs of each side and backend, alternating"
  run_sides "$crowd" high 0
  nm=$(median_of medianMs "${NATIVES[@]}")
  np=$(median_of p99Ms "${NATIVES[@]}")
  printf '%s zombies: native median %.1f ms, p99 %.1f ms\n' "$crowd" "$nm" "$np"
  for b in "${BACKENDS[@]}"; do
    web_lines "$b"
    wm=$(median_of medianMs "${LINES[@]}")
    wp=$(median_of p99Ms "${LINES[@]}")
    wwork=$(median_of workMedianMs "${LINES[@]}")
    label=${BACKEND_NAME[$b]}
    printf '%s zombies, page on %s: median %.1f ms, p99 %.1f ms (the frame callback itself %.1f ms)\n' \
      "$crowd" "$label" "$wm" "$wp" "$wwork"
    verdict "$crowd zombies, $label/native median" "$(ratio "$wm" "$nm")" x 2 "$(at_most "$(ratio "$wm" "$nm")" 2)"
    verdict "$crowd zombies, $label/native p99" "$(ratio "$wp" "$np")" x 2 "$(at_most "$(ratio "$wp" "$np")" 2)"
  done
done

# The same at the game's own setting, the automatic quality, once it has
# settled (600 frames left out on both sides): what a player gets. No budget:
# the two sides may draw different pictures, and the last step says which.
if [[ $PARTS == *" auto "* ]]; then
  log "frame times at the automatic quality, 120 zombies: $RUNS runs of each side and backend, alternating"
  run_sides 120 auto 600
  printf '120 zombies, automatic quality: native median %.1f ms, p99 %.1f ms (3D view at %s of the screen)\n' \
    "$(median_of medianMs "${NATIVES[@]}")" "$(median_of p99Ms "${NATIVES[@]}")" "$(field "${NATIVES[-1]}" sceneScale)"
  for b in "${BACKENDS[@]}"; do
    web_lines "$b"
    step=$(node -e 'console.log(JSON.parse(process.argv[1]).lastQualityStep || "no step: the whole view")' "${LINES[-1]}")
    printf '120 zombies, automatic quality, page on %s: median %.1f ms, p99 %.1f ms (last run: %s)\n' \
      "${BACKEND_NAME[$b]}" "$(median_of medianMs "${LINES[@]}")" "$(median_of p99Ms "${LINES[@]}")" "$step"
  done
fi

# The crowd scenario of the benchmarks (headless, 200 zombies, 19 game
# seconds, seed 7): the simulation's time per frame in the page and natively.
# The run is short (about 0.2 s of frames), and in the page its first frames
# are V8 compiling the code as it first runs and then again optimised, on the
# same cores: both sides leave the first WARM_UP frames (2 game seconds) out
# of the budget's figure. The whole run's figure, compiling included, is
# printed beside it (no budget: the start-up budget covers the compiling).
WARM_UP=${WARM_UP:-120}
if [[ $PARTS == *" crowd "* ]]; then
log "crowd scenario, 200 zombies: $RUNS runs of each side"
natives=()
webs=()
for ((r = 0; r < RUNS; ++r)); do
  n=$(taskset -c "$CORES" "$BINARY" --headless --scene 2 --crowd 200 --seconds 19 --seed 7 --bench-warm-up "$WARM_UP" \
    --data-dir "$(mktemp -d -p "$WORK")" 2>/dev/null | tail -n 1)
  w=$(page sim --query "headless&scene=2&crowd=200&seconds=19&seed=7&bench-warm-up=$WARM_UP")
  [ -n "$n" ] && [ -n "$w" ] || { log "a crowd run printed nothing"; exit 2; }
  natives+=("$n")
  webs+=("$(node -e 'const s=JSON.parse(process.argv[1]).summary;
    s.usPerFrameWhole=(s.warmUpUs+s.usPerFrame*(s.frames-s.warmUpFrames))/s.frames;console.log(JSON.stringify(s))' "$w")")
done
nu=$(median_of usPerFrame "${natives[@]}")
wu=$(median_of usPerFrame "${webs[@]}")
ww=$(median_of usPerFrameWhole "${webs[@]}")
echo "crowd scenario, 200 zombies, after $WARM_UP frames: page $(printf '%.0f' "$wu") us per frame, native $(printf '%.0f' "$nu") us"
echo "crowd scenario, 200 zombies, the page's whole run (compiling included): $(printf '%.0f' "$ww") us per frame, $(ratio "$ww" "$nu") x native"
verdict "crowd scenario 200, page/native frame" "$(ratio "$wu" "$nu")" x 2 "$(at_most "$(ratio "$wu" "$nu")" 2)"
fi

# Memory: a long autoplay game in the page, sampled each minute.
if [ "$MEMORY_MINUTES" -gt 0 ] && [[ $PARTS == *" memory "* ]]; then
  log "memory: $MEMORY_MINUTES minutes of autoplay in the page"
  seconds=$((MEMORY_MINUTES * 60 + 20))
  mem=$(page memory --minutes "$MEMORY_MINUTES" --query "scene=2&autoplay&seconds=$seconds&seed=11&accept-consent")
  [ -n "$mem" ] || { log "the memory run failed"; exit 2; }
  echo "memory: $mem" >&2
  samples=$(node -e 'for (const s of JSON.parse(process.argv[1]).samples) console.log(s.minute, s.wasmMB, s.jsUsedMB, s.frames)' "$mem")
  echo "the game at the end: $(node -e 'const s=JSON.parse(process.argv[1]).summary; console.log(s ? `${s.frames} frames, ${Math.round(s.gameTime)} s of game time, wave ${s.wave}, ${s.kills} kills, residentMB ${s.residentMB}` : "no summary")' "$mem")"
  echo "page heap by minute (minute, wasm MB, JS heap used MB, frames so far):"
  sed 's/^/  /' <<<"$samples"
  peak=$(awk '{ print $2 + $3 }' <<<"$samples" | sort -g | tail -n 1)
  # Flat: the wasm memory does not grow after the first minute, and the JS
  # heap ends within 10% (or 2 MB) of its figure at the first minute.
  flat=$(awk '$1 == 1 { w = $2; j = $3 } $1 > 1 { if ($2 > w) bad = 1; lastj = $3 }
              END { if (lastj > j * 1.1 && lastj > j + 2) bad = 1; print bad ? 0 : 1 }' <<<"$samples")
  verdict "page heap after $MEMORY_MINUTES min (wasm + JS)" "$peak" MB 256 "$(at_most "$peak" 256)"
  verdict "page heap flat after the first minute" "$([ "$flat" = 1 ] && echo flat || echo grows)" "" "flat" "$flat"
fi
echo "load average after $(cut -d' ' -f1-3 /proc/loadavg)"
exit $failed
