#!/usr/bin/env bash
# Holdout's one entry point: set up, build, then play, test or benchmark.
#   ./holdout.sh play [ARGS...]   build and start the game (ARGS go to the game binary)
#   ./holdout.sh test [CTEST ARGS...]
#                                 build and run every test through ctest, then (release
#                                 preset, no CTEST ARGS) the browser tests as web-test does
#   ./holdout.sh bench            build and run the benchmarks
#   ./holdout.sh server [ARGS...] build and start the services server (ARGS go to it;
#                                 see ./holdout.sh server --help)
#   ./holdout.sh bench-server     the services server under load (SQLite, Redis, three
#                                 instances behind nginx) against its budgets, and the
#                                 game's longest frame with the server up, frozen or gone
#   ./holdout.sh fuzz [SECONDS]   build the libFuzzer harnesses (fuzz/, preset "fuzz") and run
#                                 each for SECONDS (default 60); non-zero when one finds a crash
#   ./holdout.sh web [SERVER OPTIONS]
#                                 build the browser build (build/web, with emscripten) and run
#                                 the services server with --web build/web and the options
#                                 given; the game is at / (options by query: /?scene=2&autoplay)
#   ./holdout.sh web-test [--cases TEXT] [--screenshots DIR]
#                                 build it and run the browser tests in headless Chromium,
#                                 served by the services server (web/test/web-test.mjs: autoplay
#                                 games on a desktop and a phone screen, touch aiming and firing,
#                                 storage, back button; web/test/board-test.mjs: the server's board)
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
  libssl-dev libhiredis-dev redis-server redis-sentinel libboost-dev nginx openssl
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
# packages, Chromium for the browser test, and Mesa's EGL for the benchmark's
# second WebGL backend (ANGLE over Mesa's llvmpipe, as the desktop game draws).
WEB_PACKAGES=(emscripten node-acorn dpkg-dev tcl chromium libegl1 libegl-mesa0)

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
  build --target holdout_resources holdout-server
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
  assemble_web build/web-cmake/apps/holdout
  log "build/web: $(du -cb "$WEB_DIR"/*.gz | tail -n 1 | cut -f1) bytes gzip in all"
}

# build/web from the linked files in $1: each named after a hash of its
# contents (holdout.1a2b3c4d.wasm), so browsers may keep it for ever, and the
# page rewritten to load those names. A file whose name is already there is
# the same file and is left alone, with its gzip copy; names of earlier
# builds are removed.
assemble_web() {
  local linked=$1 keep=() ext hash name page
  mkdir -p "$WEB_DIR"
  page=$(mktemp)
  cp web/index.html "$page"
  for ext in js wasm data; do
    hash=$(sha256sum "$linked/holdout.$ext" | cut -c1-8)
    name=holdout.$hash.$ext
    keep+=("$name")
    [ -f "$WEB_DIR/$name" ] || cp "$linked/holdout.$ext" "$WEB_DIR/$name"
    sed -i "s/\"holdout\.$ext\"/\"$name\"/g" "$page"
  done
  cmp -s "$page" "$WEB_DIR/index.html" || install -m 644 "$page" "$WEB_DIR/index.html"
  rm -f "$page"
  for f in "$WEB_DIR"/holdout.*; do
    name=${f##*/}
    name=${name%.gz}
    [[ " ${keep[*]} " == *" $name "* ]] || rm -f "$f"
  done
  # gzip gives the copy its file's time; a hashed name's copy, once there, is right.
  gzip -9 -k -f "$WEB_DIR/index.html"
  for name in "${keep[@]}"; do
    [ -f "$WEB_DIR/$name.gz" ] || gzip -9 -k -f "$WEB_DIR/$name"
  done
}

# The browser tests against build/web, served by the services server (ARGS
# go to web/test/web-test.mjs; with none, the board's cases run too: a game's
# score on the board of the server that served the page, and the page
# playing on with that server stopped).
web_test() {
  export HOLDOUT_NODE_MODULES=$PWD/build/web-node/node_modules
  export HOLDOUT_SERVER_BINARY=$PWD/$BUILD_DIR/apps/holdout-server/holdout-server
  node web/test/web-test.mjs --web "$WEB_DIR" "$@"
  [ $# -gt 0 ] || node web/test/board-test.mjs --web "$WEB_DIR"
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

# The services server under load. Cores, taken in order from
# HOLDOUT_BENCH_CORES (default 0-14; list the busy ones last on a shared
# machine): one instance on the 1st and 2nd, redis-server on the 3rd, the
# load on the 4th to 7th; behind nginx the other two instances on the 8th-9th
# and 10th-11th, nginx on the 12th to 14th, the load on the 4th-7th and 15th.
# Every figure is printed with the command that made it; the budgets are
# checked at the end.
BENCH_IDLE=10000
BUDGETS=()

# The cores of HOLDOUT_BENCH_CORES ("0-3,8,10-12") into BENCH_CORES.
bench_cores() {
  local part from to c
  BENCH_CORES=()
  IFS=, read -ra parts <<<"${HOLDOUT_BENCH_CORES:-0-14}"
  for part in "${parts[@]}"; do
    from=${part%-*} to=${part#*-}
    for ((c = from; c <= to; ++c)); do BENCH_CORES+=("$c"); done
  done
}
# The cores at positions FROM..TO (1-based) of BENCH_CORES, comma-separated.
cores() {
  local list=() i
  for ((i = $1; i <= $2; ++i)); do list+=("${BENCH_CORES[i - 1]}"); done
  (IFS=,; echo "${list[*]}")
}

# Starts holdout-server on CORES (ARGS go to it) on a free loopback port:
# sets SERVER_PID and SERVER_PORT, and adds the pid to SERVER_PIDS.
start_server() {
  local cores=$1 out="$WORK/server-out-$RANDOM.txt"
  shift
  : >"$out"
  taskset -c "$cores" "$BUILD_DIR/apps/holdout-server/holdout-server" --port 0 "$@" >"$out" 2>>"$WORK/server-err.txt" &
  SERVER_PID=$!
  SERVER_PIDS+=("$SERVER_PID")
  for _ in $(seq 200); do grep -q '^listening on ' "$out" && break; sleep 0.05; done
  SERVER_PORT=$(sed -n 's/^listening on .*://p' "$out")
  [ -n "$SERVER_PORT" ] || { log "the server did not start: $(cat "$WORK/server-err.txt")"; exit 1; }
}
stop_servers() {
  local pid
  for pid in "${SERVER_PIDS[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${SERVER_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  SERVER_PIDS=()
}

# Processor time of PIDS so far, in clock ticks, each with its child
# processes (nginx's workers; their times reach the master only when they end).
cpu_ticks() {
  local pid child total=0
  for pid in "$@"; do
    total=$((total + $(awk '{print $14 + $15}' "/proc/$pid/stat")))
    for child in $(ps -o pid= --ppid "$pid"); do
      total=$((total + $(awk '{print $14 + $15}' "/proc/$child/stat" 2>/dev/null || echo 0)))
    done
  done
  echo "$total"
}

# Runs the load (ARGS go to holdout_server_load) on CORES while measuring
# the processor time of PIDS (comma-separated), HOLDOUT_BENCH_RUNS times
# (default 3; the machine may be shared), each on a board of its own named
# after BOARD; prints each run's command and figures and the cores used,
# and sets FIGURES to the run with the most reports a second.
measure() {
  local cores=$1 pids=$2 board=$3 runs=${HOLDOUT_BENCH_RUNS:-3} r before after best=-1 rate
  shift 3
  FIGURES=""
  for ((r = 1; r <= runs; ++r)); do
    local command=(taskset -c "$cores" "$BUILD_DIR/bench/holdout_server_load" "$@" --board "$board-$r")
    printf '  $ %s\n' "${command[*]}"
    "${command[@]}" >"$WORK/figures.txt" &
    local load_pid=$!
    # The middle of the run: after the sign-ups and the idle connections.
    sleep 3
    local pid each_before=() each_after=()
    for pid in ${pids//,/ } ${REDIS_PID:-}; do each_before+=("$(cpu_ticks "$pid")"); done
    sleep 5
    for pid in ${pids//,/ } ${REDIS_PID:-}; do each_after+=("$(cpu_ticks "$pid")"); done
    wait "$load_pid" || log "the load reported a fault (see the figures)"
    printf '  %s\n' "$(cat "$WORK/figures.txt")"
    # Each process with its children, in the order of PIDS (nginx last when
    # it is measured), then redis-server.
    local used=() i=0 names=()
    for pid in ${pids//,/ } ${REDIS_PID:-}; do
      names+=("$(ps -o comm= -p "$pid" 2>/dev/null || echo "$pid")")
      used+=("$(awk -v t=$((each_after[i] - each_before[i])) -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.2f", t / hz / 5 }')")
      i=$((i + 1))
    done
    printf '  cores used over 5 s in the middle of the run:'
    for ((i = 0; i < ${#used[@]}; ++i)); do printf ' %s %s' "${names[i]}" "${used[i]}"; done
    printf '\n'
    rate=$(sed -n 's/.*"reportsPerSecond":\([0-9.e+-]*\).*/\1/p' "$WORK/figures.txt")
    if [ -n "$rate" ] && awk -v a="$rate" -v b="$best" 'BEGIN { exit !(a > b) }'; then
      best=$rate
      FIGURES=$(cat "$WORK/figures.txt")
    fi
  done
}
figure() { sed -n "s/.*\"$1\":\([0-9.e+-]*\).*/\1/p" <<<"$FIGURES"; }

# Records a budget: NAME, the measured value (of the best run), "ge" or
# "le", the bound.
budget() {
  local verdict
  verdict=$(awk -v v="$2" -v b="$4" -v op="$3" 'BEGIN { ok = op == "ge" ? v >= b : v <= b; print ok ? "pass" : "FAIL" }')
  BUDGETS+=("$(printf '%-4s %-62s %12.2f %s %s' "$verdict" "$1" "$2" "$([ "$3" = ge ] && echo '>=' || echo '<=')" "$4")")
}

# The report's script through redis-benchmark on redis-server at PORT: the
# raw rate Redis gives 50 clients (its own keys, 1000 players). By its SHA1
# (EVALSHA), as the server sends it.
redis_script_rate() {
  local port=$1 script sha i
  script=$(sed -n '/kReportScript = R"lua(/,/)lua"/p' apps/holdout-server/RedisServicesStore.cpp | sed '1d;$d')
  for ((i = 0; i < 1000; ++i)); do printf 'HSET bench-raw:tokens p%012d h\n' "$i"; done | redis-cli -p "$port" >/dev/null
  # The script as the server loads it: the text between the raw string's
  # delimiters, which begins and ends with a line break.
  sha=$(redis-cli -p "$port" -x script load <<<"
$script")
  local command=(taskset -c "$(cores 4 7)" redis-benchmark -p "$port" -c 50 -n 300000 -r 1000 -q EVALSHA "$sha" 4
    bench-raw:board bench-raw:board:date bench-raw:boards bench-raw:tokens p__rand_int__ __rand_int__ 2026-01-01T00:00:00Z)
  local r rate
  RAW_RATE=0
  for ((r = 1; r <= ${HOLDOUT_BENCH_RUNS:-3}; ++r)); do
    printf '  $ %s\n' "${command[*]}"
    rate=$("${command[@]}" | tr '\r' '\n' | sed -n 's/.*: \([0-9.]*\) requests per second.*/\1/p' | tail -n 1)
    printf '  %s reports/s\n' "$rate"
    RAW_RATE=$(awk -v a="$rate" -v b="$RAW_RATE" 'BEGIN { print (a + 0 > b + 0) ? a : b }')
  done
}

start_redis() {
  REDIS_PORT=$("$BUILD_DIR/bench/holdout_server_load" --free-port)
  taskset -c "$(cores 3 3)" redis-server --port "$REDIS_PORT" --bind 127.0.0.1 --save '' --appendonly no --dir "$WORK" \
    >"$WORK/redis.txt" 2>&1 &
  REDIS_PID=$!
  for _ in $(seq 100); do redis-cli -p "$REDIS_PORT" ping >/dev/null 2>&1 && break; sleep 0.05; done
}
stop_redis() {
  [ -n "${REDIS_PID:-}" ] || return 0
  kill -TERM "$REDIS_PID" 2>/dev/null || true
  wait "$REDIS_PID" 2>/dev/null || true
  REDIS_PID=
}

# nginx from deploy/nginx.conf over the instances at PORTS, TLS on a
# certificate made now; as nobody when this runs as root. Sets NGINX_PORT.
start_nginx() {
  local dir="$WORK/nginx" upstreams="" port
  mkdir -p "$dir"
  for port in "$@"; do upstreams+="127.0.0.1:$port "; done
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=127.0.0.1 \
    -addext subjectAltName=IP:127.0.0.1 -keyout "$dir/key.pem" -out "$dir/certificate.pem" 2>/dev/null
  NGINX_PORT=$("$BUILD_DIR/bench/holdout_server_load" --free-port)
  deploy/nginx-conf.sh "$dir/nginx.conf" RUN_DIR="$dir" LISTEN="127.0.0.1:$NGINX_PORT" CERTIFICATE="$dir/certificate.pem" \
    CERTIFICATE_KEY="$dir/key.pem" UPSTREAMS="$upstreams" WORKERS=3 OPEN_FILES="$(ulimit -Hn)"
  local as=()
  if [ "$(id -u)" -eq 0 ]; then
    chown -R nobody:nogroup "$dir"
    chmod 755 "$WORK"
    as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  fi
  taskset -c "$(cores 12 14)" "${as[@]}" nginx -c "$dir/nginx.conf" -e stderr -g 'daemon off;' >"$WORK/nginx.txt" 2>&1 &
  NGINX_PID=$!
  for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$NGINX_PORT") 2>/dev/null && break
    sleep 0.05
  done
}
stop_nginx() {
  [ -n "${NGINX_PID:-}" ] || return 0
  kill -TERM "$NGINX_PID" 2>/dev/null || true
  wait "$NGINX_PID" 2>/dev/null || true
  NGINX_PID=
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
  SERVER_PIDS=()
  bench_cores
  trap 'stop_nginx; stop_servers; stop_redis; rm -rf "$WORK"' EXIT
  # Every idle connection is a descriptor in the server and in the load.
  ulimit -n "$(ulimit -Hn)" 2>/dev/null || true
  if [ "$(ulimit -n)" -lt $((BENCH_IDLE + 1000)) ]; then
    ulimit -Hn $((BENCH_IDLE + 4000)) 2>/dev/null && ulimit -n $((BENCH_IDLE + 4000))
  fi
  if [ "$(ulimit -n)" -lt $((BENCH_IDLE + 1000)) ]; then
    log "the open-file limit is $(ulimit -n): $((BENCH_IDLE + 1000)) are needed for $BENCH_IDLE idle connections (ulimit -n)"
    exit 1
  fi
  local load=(--clients 50 --seconds 10 --idle "$BENCH_IDLE")
  log "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

  log "SQLite store, one instance on cores $(cores 1 2): 50 clients, $BENCH_IDLE idle connections, 10 s"
  start_server "$(cores 1 2)" --db "$WORK/bench.db"
  measure "$(cores 4 7)" "$SERVER_PID" sqlite --port "$SERVER_PORT" "${load[@]}"
  budget "SQLite: reports/s, $BENCH_IDLE idle connections open" "$(figure reportsPerSecond)" ge 15000
  stop_servers

  local one=""
  if command -v redis-server >/dev/null; then
    start_redis
    log "Redis store, one instance on cores $(cores 1 2), redis-server on core $(cores 3 3): 50 clients, $BENCH_IDLE idle connections, 10 s"
    start_server "$(cores 1 2)" --redis "127.0.0.1:$REDIS_PORT"
    measure "$(cores 4 7)" "$SERVER_PID" redis --port "$SERVER_PORT" "${load[@]}"
    one=$(figure reportsPerSecond)
    budget "Redis: reports/s, $BENCH_IDLE idle connections open" "$one" ge 20000
    budget "Redis: p99 ms" "$(figure p99Ms)" le 10
    stop_servers
    log "the report's Lua script straight to the same redis-server (redis-benchmark, 50 clients)"
    redis_script_rate "$REDIS_PORT"
    budget "Redis: the server's reports/s over half the script's raw rate" "$one" ge "$(awk -v r="$RAW_RATE" 'BEGIN { print r / 2 }')"

    if ! command -v nginx >/dev/null; then
      log "nginx is not installed: the instances behind nginx are skipped"
    elif [ ${#BENCH_CORES[@]} -lt 15 ]; then
      log "three instances behind nginx need 15 cores (HOLDOUT_BENCH_CORES has ${#BENCH_CORES[@]}): skipped"
    else
      # 50 clients an instance, over HTTPS; they sign in at an instance,
      # since nginx limits sign-ups per address.
      local proxied=(--clients 150 --seconds 10 --ca "$WORK/nginx/certificate.pem")
      log "behind nginx (TLS, 3 workers on cores $(cores 12 14)): one instance on cores $(cores 1 2), 150 clients, 10 s"
      start_server "$(cores 1 2)" --redis "127.0.0.1:$REDIS_PORT" --trust-proxy 127.0.0.1
      start_nginx "$SERVER_PORT"
      measure "$(cores 4 7),$(cores 15 15)" "$SERVER_PID,$NGINX_PID" proxied-one --port "$NGINX_PORT" --signin-port "$SERVER_PORT" "${proxied[@]}"
      local oneProxied
      oneProxied=$(figure reportsPerSecond)
      stop_nginx
      stop_servers
      log "behind nginx: three instances on cores $(cores 1 2) / $(cores 8 9) / $(cores 10 11), 150 clients, 10 s"
      local ports=() instance
      for instance in "$(cores 1 2)" "$(cores 8 9)" "$(cores 10 11)"; do
        start_server "$instance" --redis "127.0.0.1:$REDIS_PORT" --trust-proxy 127.0.0.1
        ports+=("$SERVER_PORT")
      done
      start_nginx "${ports[@]}"
      measure "$(cores 4 7),$(cores 15 15)" "$(IFS=,; echo "${SERVER_PIDS[*]}"),$NGINX_PID" proxied-three --port "$NGINX_PORT" \
        --signin-port "${ports[0]}" "${proxied[@]}"
      local three
      three=$(figure reportsPerSecond)
      log "three instances behind nginx: $(awk -v t="$three" -v a="$oneProxied" -v d="$one" \
        'BEGIN { printf "%.0f reports/s, %.2f x one instance behind nginx (%.0f/s), %.2f x one instance direct (%.0f/s)", t, t / a, a, t / d, d }')"
      budget "behind nginx: three instances over 2.5 x one behind nginx" "$three" ge \
        "$(awk -v r="$oneProxied" 'BEGIN { print r * 2.5 }')"
      stop_nginx
      stop_servers
    fi
    stop_redis
  else
    log "redis-server is not installed: Redis store skipped"
  fi
  log "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
  log "budgets:"
  printf '%s\n' "${BUDGETS[@]}"

  log "the game's longest frame: offline"
  longest_frame ""
  start_server "$(cores 1 2)" --db "$WORK/frames.db"
  log "the game's longest frame: server up"
  longest_frame "http://127.0.0.1:$SERVER_PORT"
  kill -STOP "$SERVER_PID"
  log "the game's longest frame: server frozen (takes connections, never answers)"
  longest_frame "http://127.0.0.1:$SERVER_PORT"
  kill -CONT "$SERVER_PID"
  stop_servers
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
    # Without a session bus, SDL's video would have libdbus start one: a fork
    # from a process with threads running, which can hang (seen under the
    # sanitizers). The tests' windows need no bus.
    export DBUS_SESSION_BUS_ADDRESS=${DBUS_SESSION_BUS_ADDRESS:-disabled:}
    status=0
    (cd "$BUILD_DIR" && ctest --output-on-failure -j "$JOBS" "$@" | awk -v WIDTH="$width" -f "$lines") || status=$?
    # The browser tests: the browser build in headless Chromium. Release runs
    # only (the page's build has no sanitizers), and only for the whole run:
    # ctest arguments pick tests of their own.
    if [ "$PRESET" = release ] && [ $# -eq 0 ]; then
      install_web_missing
      build_web
      log "browser tests (web/test/web-test.mjs)"
      web_test || status=1
    fi
    exit $status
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
    # The window at 1280x720 with 120 zombies on the software renderer, two
    # cores: graphics quality high (today's look) against auto, alternating.
    log "window frame times, graphics quality high against auto (3 rounds)"
    bench/window_quality.sh "$BUILD_DIR/apps/holdout/holdout" 3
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
    exec "$BUILD_DIR/apps/holdout-server/holdout-server" --web "$WEB_DIR" "$@"
    ;;
  web-test)
    install_web_missing
    build_web
    web_test "$@"
    ;;
  *)
    echo "usage: ./holdout.sh play [ARGS...] | server [ARGS...] | test | bench | bench-web | bench-server | fuzz [SECONDS] | web [SERVER OPTIONS] | web-test" >&2
    exit 2
    ;;
esac
