#!/usr/bin/env bash
# The window's frame time at 1280x720 with a crowd of 120 zombies, on Mesa's
# software renderer under Xvfb, pinned to two cores: the graphics quality
# "before" (high, today's look, or another build's binary) against auto,
# alternating run by run so both see the same moments of a machine whose
# speed drifts. High draws exactly what the game drew before the quality
# setting took effect. Each run draws WARMUP frames first (the automatic
# quality settles in them; counted for neither), then measures FRAMES.
#   bench/window_quality.sh [BINARY] [ROUNDS] [FRAMES] [WARMUP]
# Defaults: build/release/apps/holdout/holdout, 5 rounds, 900 frames, 300 warm-up.
# CORES picks the two cores (default 0,1); QUALITIES the qualities run in
# each round (default "high auto").
# Prints each run's median, p95 and p99 (ms) and the 3D view's scale and
# scenery detail at the end, then the median of each column per quality.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
BIN=${1:-build/release/apps/holdout/holdout}
ROUNDS=${2:-5}
FRAMES=${3:-900}
WARMUP=${4:-300}
CORES=${CORES:-0,1}
QUALITIES=${QUALITIES:-"high auto"}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# binary, options... -> "median p95 p99 scale detail"
run() {
  local bin=$1 out
  shift
  out=$(taskset -c "$CORES" tests/e2e/xvfb.sh -s "-screen 0 1280x720x24" "$bin" --scene 2 --crowd 120 --seed 3 \
    --data-dir "$(mktemp -d -p "$WORK")" --bench-frames "$FRAMES" --bench-warm-up "$WARMUP" "$@" 2>/dev/null | tail -n 1)
  [ -n "$out" ] || { echo "a run printed no figures: $bin $*" >&2; exit 1; }
  python3 -c 'import json,sys; j=json.loads(sys.argv[1]); print("%.2f %.2f %.2f %s %s" % (j["medianMs"], j["p95Ms"], j["p99Ms"], j.get("sceneScale", 1), j.get("sceneryDetail", 0)))' "$out"
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg); cores $CORES; $FRAMES frames after $WARMUP"
printf '%-8s %6s %9s %8s %8s %7s %7s\n' quality round median p95 p99 scale detail
for r in $(seq "$ROUNDS"); do
  for q in $QUALITIES; do
    line=$(run "$BIN" --quality "$q")
    echo "$q $r $line" >>"$WORK/all"
    printf '%-8s %6s %9s %8s %8s %7s %7s\n' "$q" "$r" $line
  done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$WORK/all" <<'PY'
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    q, _, med, p95, p99, *_ = line.split()
    rows.setdefault(q, []).append((float(med), float(p95), float(p99)))
for q, v in rows.items():
    print("%-8s medians %s -> %.2f ms; p99 %s -> %.2f ms" % (q, " ".join("%.1f" % x[0] for x in v),
          statistics.median(x[0] for x in v), " ".join("%.1f" % x[2] for x in v), statistics.median(x[2] for x in v)))
PY
