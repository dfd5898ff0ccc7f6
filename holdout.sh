#!/usr/bin/env bash
# Holdout's one entry point: set up, build, then play, test or benchmark.
#   ./holdout.sh play [ARGS...]   build and start the game (ARGS go to the game binary)
#   ./holdout.sh test             build and run every test through ctest
#   ./holdout.sh bench            build and run the benchmarks
#   ./holdout.sh server [ARGS...] build and start the services server (ARGS go to it;
#                                 see ./holdout.sh server --help)
# Environment: HOLDOUT_PRESET (default "release"; "asan" builds with address and
# undefined-behaviour sanitizers), HOLDOUT_JOBS (parallel build jobs).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

PACKAGES=(
  g++ cmake make pkg-config
  libsdl2-dev libsdl2-ttf-dev libepoxy-dev libglm-dev libbullet-dev libopenal-dev
  libsqlite3-dev nlohmann-json3-dev libcurl4-openssl-dev libcpp-httplib-dev libstb-dev
  libssl-dev libhiredis-dev redis-server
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

cmd=${1:-}
[ $# -gt 0 ] && shift
case "$cmd" in
  play)
    install_missing
    build --target holdout
    exec "$BUILD_DIR/apps/holdout/holdout" "$@"
    ;;
  server)
    install_missing
    build --target holdout-server
    exec "$BUILD_DIR/apps/holdout-server/holdout-server" "$@"
    ;;
  test)
    install_missing
    build
    cd "$BUILD_DIR"
    exec ctest --output-on-failure -j "$JOBS" "$@"
    ;;
  bench)
    install_missing
    build --target holdout_benchmarks holdout
    "$BUILD_DIR/bench/holdout_benchmarks" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true "$@"
    # A 10-minute headless game played by the autoplayer: peak memory, and
    # memory after the first minute to show it does not grow.
    log "10-minute headless autoplay run (memory)"
    "$BUILD_DIR/apps/holdout/holdout" --headless --scene 2 --autoplay --seconds 600 --seed 11 \
      --data-dir "$(mktemp -d)" 2>/dev/null | tail -n 1
    ;;
  *)
    echo "usage: ./holdout.sh play [ARGS...] | server [ARGS...] | test | bench" >&2
    exit 2
    ;;
esac
