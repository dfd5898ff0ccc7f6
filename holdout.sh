#!/usr/bin/env bash
# Holdout's one entry point: set up, build, then play, test or benchmark.
#   ./holdout.sh play [ARGS...]   build and start the game (ARGS go to the game binary)
#   ./holdout.sh test             build and run every test through ctest
#   ./holdout.sh bench            build and run the benchmarks
# Environment: HOLDOUT_PRESET (default "release"; "asan" builds with address and
# undefined-behaviour sanitizers), HOLDOUT_JOBS (parallel build jobs).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

PACKAGES=(
  g++ cmake make pkg-config
  libsdl2-dev libsdl2-ttf-dev libepoxy-dev libglm-dev libbullet-dev libopenal-dev
  libsqlite3-dev nlohmann-json3-dev libcurl4-openssl-dev libcpp-httplib-dev libstb-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core xvfb xauth libgl1-mesa-dri libglx-mesa0
)

log() { printf '[holdout] %s\n' "$*" >&2; }

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  log "installing missing packages: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

PRESET=${HOLDOUT_PRESET:-release}
BUILD_DIR=build/$PRESET
JOBS=${HOLDOUT_JOBS:-$(nproc)}

build() {
  if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
    log "configuring ($PRESET)"
    cmake --preset "$PRESET" >&2
  fi
  cmake --build "$BUILD_DIR" -j "$JOBS" "$@" >&2
}

# The simulation at scale: headless game frames with a crowd of N zombies
# walking in (19 game seconds, seed 7), one core (HOLDOUT_BENCH_CORE, default
# 3). Best of HOLDOUT_BENCH_RUNS runs (default 3): the machine may be shared.
crowd_table() {
  local core=${HOLDOUT_BENCH_CORE:-3} runs=${HOLDOUT_BENCH_RUNS:-3} previous="" n r us best data
  data=$(mktemp -d)
  log "crowd scenario on core $core, best of $runs runs"
  printf '%8s %14s %12s\n' zombies "us per frame" "x previous"
  for n in 50 100 200 400; do
    best=""
    for ((r = 0; r < runs; ++r)); do
      us=$(taskset -c "$core" "$BUILD_DIR/apps/holdout/holdout" --headless --scene 2 --crowd "$n" --seconds 19 \
        --seed 7 --data-dir "$data" 2>/dev/null | grep -o '"usPerFrame":[0-9.e+-]*' | cut -d: -f2)
      [ -n "$us" ] || { log "crowd $n: no summary"; return 1; }
      best=$(awk -v a="$us" -v b="$best" 'BEGIN { print (b == "" || a + 0 < b + 0) ? a : b }')
    done
    if [ -n "$previous" ]; then
      printf '%8d %14.0f %12.2f\n' "$n" "$best" "$(awk -v a="$best" -v b="$previous" 'BEGIN { print a / b }')"
    else
      printf '%8d %14.0f %12s\n' "$n" "$best" "-"
    fi
    previous=$best
  done
  rm -rf "$data"
}

cmd=${1:-}
[ $# -gt 0 ] && shift
case "$cmd" in
  play)
    install_missing
    build --target holdout
    exec "$BUILD_DIR/apps/holdout/holdout" "$@"
    ;;
  test)
    install_missing
    build
    cd "$BUILD_DIR"
    exec ctest --output-on-failure -j "$JOBS" "$@"
    ;;
  bench)
    install_missing
    build --target holdout_benchmarks holdout holdout_store_crash
    "$BUILD_DIR/bench/holdout_benchmarks" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true "$@"
    crowd_table
    # A 10-minute headless game played by the autoplayer: peak memory, and
    # memory after the first minute to show it does not grow.
    log "10-minute headless autoplay run (memory)"
    "$BUILD_DIR/apps/holdout/holdout" --headless --scene 2 --autoplay --seconds 600 --seed 11 \
      --data-dir "$(mktemp -d)" 2>/dev/null | tail -n 1
    # The settings store killed at random moments while saving (about 25 s).
    log "settings store crash check: 1000 runs killed with SIGKILL"
    "$BUILD_DIR/bench/holdout_store_crash" --runs 1000
    ;;
  *)
    echo "usage: ./holdout.sh play [ARGS...] | test | bench" >&2
    exit 2
    ;;
esac
