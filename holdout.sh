#!/usr/bin/env bash
# Holdout's one entry point: set up, build, then play, test or benchmark.
#   ./holdout.sh play [ARGS...]   build and start the game (ARGS go to the game binary)
#   ./holdout.sh test             build and run every test through ctest
#   ./holdout.sh bench            build and run the benchmarks
#   ./holdout.sh server [ARGS...] build and start the services server (ARGS go to it;
#                                 see ./holdout.sh server --help)
#   ./holdout.sh bench-server     the services server under load (SQLite and Redis), and the
#                                 game's longest frame with the server up, frozen or gone
#   ./holdout.sh fuzz [SECONDS]   build the libFuzzer harnesses (fuzz/, preset "fuzz") and run
#                                 each for SECONDS (default 60); non-zero when one finds a crash
#   ./holdout.sh web [--port P] [--host H]
#                                 build the browser build (build/web, with emscripten) and serve
#                                 it; the game is at / (options by query: /?scene=2&autoplay)
#   ./holdout.sh web-test         build it and play an autoplay game in headless Chromium
#   ./holdout.sh bench-web        build it and check its budgets (download, start-up, frame
#                                 times beside the desktop game's, memory); bench runs it last
# Environment: HOLDOUT_PRESET (default "release"; "asan" builds with address and
# undefined-behaviour sanitizers), HOLDOUT_JOBS (parallel build jobs).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

PACKAGES=(
  g++ cmake make pkg-config
  libsdl2-dev libsdl2-ttf-dev libx11-dev libepoxy-dev libglm-dev libbullet-dev libopenal-dev
  libsqlite3-dev nlohmann-json3-dev libcurl4-openssl-dev libcpp-httplib-dev libstb-dev
  libssl-dev libhiredis-dev redis-server libboost-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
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

# The browser build's tools: emscripten (its optimizer needs Debian's acorn),
# dpkg-dev and tcl to unpack and build the libraries from Debian's source
# packages, Chromium for the browser test.
WEB_PACKAGES=(emscripten node-acorn dpkg-dev tcl chromium)

install_web_missing() {
  install_missing
  local missing=() sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  for p in "${WEB_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  command -v npm >/dev/null || missing+=(npm)
  # apt-get source needs a deb-src entry; Debian's images carry none.
  local added=0
  if ! grep -rqs '^[^#]*deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    local codename
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    log "adding a deb-src entry for $codename (/etc/apt/sources.list.d/holdout-deb-src.sources)"
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s %s-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
      "$codename" "$codename" | "${sudo[@]}" tee /etc/apt/sources.list.d/holdout-deb-src.sources >/dev/null
    added=1
  fi
  if [ ${#missing[@]} -gt 0 ] || [ $added = 1 ]; then
    "${sudo[@]}" apt-get update -qq
  fi
  if [ ${#missing[@]} -gt 0 ]; then
    log "installing missing packages: ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
  fi
  # puppeteer-core drives the installed Chromium and downloads none.
  if ! cmp -s web/test/package.json build/web-node/package.json || [ ! -d build/web-node/node_modules/puppeteer-core ]; then
    log "installing puppeteer-core into build/web-node"
    mkdir -p build/web-node
    cp web/test/package.json build/web-node/package.json
    (cd build/web-node && npm install --no-audit --no-fund --loglevel=error >&2)
  fi
}

# The browser build: the libraries (once), the resource files (written by
# the desktop build's holdout_resources), then the game with emscripten, and
# build/web assembled with a gzip copy of each file beside it.
WEB_DIR=build/web
build_web() {
  export NODE_PATH=/usr/share/nodejs  # emscripten's optimizer finds Debian's acorn there
  tools/web/build-deps.sh build/web-deps "$JOBS"
  build --target holdout_resources
  # The page's .data is linked again only when the resource files changed.
  rm -rf build/web-resources.new
  "$BUILD_DIR/apps/holdout/holdout_resources" build/web-resources.new >&2
  if [ -f build/web-resources.stamp ] && diff -rq build/web-resources.new build/web-resources >/dev/null 2>&1; then
    rm -rf build/web-resources.new
  else
    rm -rf build/web-resources
    mv build/web-resources.new build/web-resources
    touch build/web-resources.stamp
  fi
  if [ ! -f build/web-cmake/CMakeCache.txt ]; then
    log "configuring (web)"
    emcmake cmake -S . -B build/web-cmake -DCMAKE_BUILD_TYPE=Release -DHOLDOUT_WEB_DEPS="$PWD/build/web-deps" \
      -DHOLDOUT_WEB_RESOURCES="$PWD/build/web-resources" >&2
  fi
  cmake --build build/web-cmake -j "$JOBS" --target holdout >&2
  mkdir -p "$WEB_DIR"
  cp web/index.html build/web-cmake/apps/holdout/holdout.{js,wasm,data} "$WEB_DIR/"
  for f in "$WEB_DIR"/index.html "$WEB_DIR"/holdout.{js,wasm,data}; do
    [ "$f.gz" -nt "$f" ] || gzip -9 -k -f "$f"
  done
  log "build/web: $(du -cb "$WEB_DIR"/*.gz | tail -n 1 | cut -f1) bytes gzip in all"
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

# The fuzz preset's build (clang, sanitizers): only the harnesses and the
# sources they feed.
FUZZ_DIR=build/fuzz
build_fuzz() {
  if [ ! -f "$FUZZ_DIR/CMakeCache.txt" ]; then
    log "configuring (fuzz)"
    cmake --preset fuzz >&2
  fi
  cmake --build "$FUZZ_DIR" -j "$JOBS" >&2
}

# Runs every harness for $1 seconds, JOBS at a time, then prints a line per
# harness: executions, libFuzzer's coverage (cov: edges, ft: features) and the
# crash artefacts this run left under build/fuzz/artifacts/. Fails when any
# harness found something.
run_fuzzers() {
  local seconds=$1 names=() name source running=0 failed=0
  for source in fuzz/fuzz_*.cpp; do
    name=${source#fuzz/fuzz_}
    names+=("${name%.cpp}")
  done
  mkdir -p "$FUZZ_DIR/logs"
  log "running ${#names[@]} harnesses for $seconds s each, $JOBS at a time"
  for name in "${names[@]}"; do
    mkdir -p "$FUZZ_DIR/artifacts/$name"
    ls "$FUZZ_DIR/artifacts/$name" | wc -l >"$FUZZ_DIR/logs/$name.before"
    (
      status=0
      fuzz/run.sh "$FUZZ_DIR" "$name" "$seconds" "$FUZZ_DIR/logs/$name.txt" || status=$?
      echo "$status" >"$FUZZ_DIR/logs/$name.rc"
    ) &
    if ((++running >= JOBS)); then
      wait -n || true
      ((running--))
    fi
  done
  wait
  printf '%-16s %12s %8s %8s %8s\n' harness executions cov ft crashes
  for name in "${names[@]}"; do
    local out=$FUZZ_DIR/logs/$name.txt rc executions stats found
    rc=$(cat "$FUZZ_DIR/logs/$name.rc")
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out" | tail -n 1)
    stats=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$out" | tail -n 1 || true)
    found=$(($(ls "$FUZZ_DIR/artifacts/$name" | wc -l) - $(cat "$FUZZ_DIR/logs/$name.before")))
    printf '%-16s %12s %8s %8s %8s\n' "$name" "${executions:-?}" "$(awk '{print $2}' <<<"$stats")" \
      "$(awk '{print $4}' <<<"$stats")" "$found"
    if [ "$rc" != 0 ]; then
      failed=1
      log "$name failed (status $rc): $(grep -m 1 -E 'ERROR|fuzz property failed|runtime error' "$out" || true)"
      log "  log: $out; artefacts: $FUZZ_DIR/artifacts/$name/"
    fi
  done
  return $failed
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

# The services server pinned to cores 0 and 1 (ARGS go to it), on a free
# loopback port: sets SERVER_PID and SERVER_PORT.
start_server() {
  local out="$WORK/server-out.txt"
  : >"$out"
  taskset -c 0,1 "$BUILD_DIR/apps/holdout-server/holdout-server" --port 0 "$@" >"$out" 2>>"$WORK/server-err.txt" &
  SERVER_PID=$!
  for _ in $(seq 200); do grep -q '^listening on ' "$out" && break; sleep 0.05; done
  SERVER_PORT=$(sed -n 's/^listening on .*://p' "$out")
  [ -n "$SERVER_PORT" ] || { log "the server did not start: $(cat "$WORK/server-err.txt")"; exit 1; }
}
stop_server() {
  kill -TERM "$SERVER_PID" 2>/dev/null || true
  wait "$SERVER_PID" 2>/dev/null || true
}

# 50 clients send rising score reports for 10 s from cores of their own, then
# check the board holds exactly what was sent.
load_server() {
  local last=$(($(nproc) - 1))
  taskset -c "3-$last" "$BUILD_DIR/bench/holdout_server_load" --port "$SERVER_PORT" --clients 50 --seconds 10
}

# The longest frame of a headless game (600 s of game time, a crowd to kill)
# against the services at URL (none: offline).
longest_frame() {
  local data
  data=$(mktemp -d -p "$WORK")
  local args=(--headless --scene 2 --autoplay --seconds 600 --crowd 40 --seed 3 --data-dir "$data" --accept-consent)
  [ -n "${1:-}" ] && args+=(--services-url "$1")
  "$BUILD_DIR/apps/holdout/holdout" "${args[@]}" 2>/dev/null | tail -n 1 |
    sed -n 's/.*"maxFrameUs":\([0-9.]*\).*"usPerFrame":\([0-9.]*\).*/max frame \1 us, mean \2 us/p'
}

bench_server() {
  WORK=$(mktemp -d)
  trap 'stop_server; [ -n "${REDIS_PID:-}" ] && kill -TERM "$REDIS_PID" 2>/dev/null; rm -rf "$WORK"' EXIT
  log "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
  log "SQLite store: 50 clients, 10 s (server on cores 0,1)"
  start_server --db "$WORK/bench.db"
  load_server
  stop_server
  if command -v redis-server >/dev/null; then
    local port
    port=$("$BUILD_DIR/bench/holdout_server_load" --free-port)
    taskset -c 2 redis-server --port "$port" --bind 127.0.0.1 --save '' --appendonly no --dir "$WORK" \
      >"$WORK/redis.txt" 2>&1 &
    REDIS_PID=$!
    sleep 0.5
    log "Redis store: 50 clients, 10 s (server on cores 0,1, redis-server on core 2)"
    start_server --redis "127.0.0.1:$port"
    load_server
    stop_server
    kill -TERM "$REDIS_PID"
    wait "$REDIS_PID" 2>/dev/null || true
    REDIS_PID=
  else
    log "redis-server is not installed: Redis store skipped"
  fi
  log "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

  log "the game's longest frame: offline"
  longest_frame ""
  start_server --db "$WORK/frames.db"
  log "the game's longest frame: server up"
  longest_frame "http://127.0.0.1:$SERVER_PORT"
  kill -STOP "$SERVER_PID"
  log "the game's longest frame: server frozen (takes connections, never answers)"
  longest_frame "http://127.0.0.1:$SERVER_PORT"
  kill -CONT "$SERVER_PID"
  stop_server
  log "the game's longest frame: server gone (connections refused)"
  longest_frame "http://127.0.0.1:$SERVER_PORT"
}

# The browser build's budgets beside the desktop game (about 20 minutes, 10
# of them the memory run); non-zero when one fails.
bench_web() {
  install_web_missing
  build --target holdout
  build_web
  bench/web_budgets.sh "$WEB_DIR" "$BUILD_DIR/apps/holdout/holdout"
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
    # The fuzz harnesses too: ctest runs each for a few seconds (fuzz.*).
    build_fuzz
    # Test names are sentences: their progress lines are fitted to the
    # terminal (120 columns when it is not one); pipefail keeps ctest's status.
    width=120
    [ -t 2 ] && width=$(tput cols 2>/dev/null || echo 120)
    lines=$PWD/tests/ctest_lines.awk
    cd "$BUILD_DIR"
    # Without a session bus, SDL's video would have libdbus start one: a fork
    # from a process with threads running, which can hang (seen under the
    # sanitizers). The tests' windows need no bus.
    export DBUS_SESSION_BUS_ADDRESS=${DBUS_SESSION_BUS_ADDRESS:-disabled:}
    ctest --output-on-failure -j "$JOBS" "$@" | awk -v WIDTH="$width" -f "$lines"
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
    # Start-up under Xvfb on two cores: launch to the menu, to the menu
    # directly, to a game directly.
    log "start-up to the first frame on screen (5 launches each)"
    bench/start_up.sh "$BUILD_DIR/apps/holdout/holdout" 5
    log "the browser build's budgets (./holdout.sh bench-web)"
    bench_web
    ;;
  bench-web)
    bench_web
    ;;
  bench-server)
    install_missing
    build --target holdout-server holdout_server_load holdout
    bench_server
    ;;
  fuzz)
    install_missing
    build_fuzz
    run_fuzzers "${1:-60}"
    ;;
  web)
    install_web_missing
    build_web
    exec node web/serve.mjs --web "$WEB_DIR" "$@"
    ;;
  web-test)
    install_web_missing
    build_web
    HOLDOUT_NODE_MODULES=$PWD/build/web-node/node_modules exec node web/test/web-test.mjs --web "$WEB_DIR" "$@"
    ;;
  *)
    echo "usage: ./holdout.sh play [ARGS...] | server [ARGS...] | test | bench | bench-web | bench-server | fuzz [SECONDS] | web [--port P] | web-test" >&2
    exit 2
    ;;
esac
