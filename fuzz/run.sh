#!/usr/bin/env bash
# Runs one harness of the fuzz build for SECONDS on a working copy of its seed
# corpus (under the build folder, so the repository is never written to),
# with crash artefacts under BUILD/artifacts/NAME/. Exits 0 when nothing was
# found, 1 when something was (a crash, a failed check, a slow input), and
# 125 (a skip to ctest) when the harness is not built.
#   fuzz/run.sh BUILD NAME SECONDS [LOG]
set -uo pipefail
build=$1 name=$2 seconds=$3 log=${4:-/dev/stderr}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
binary=$build/fuzz/fuzz_$name
if [ ! -x "$binary" ]; then
  echo "fuzz_$name is not built (cmake --preset fuzz && cmake --build $build)" >&2
  exit 125
fi
corpus=$build/corpus/$name
artifacts=$build/artifacts/$name
mkdir -p "$corpus" "$artifacts"
cp -n "$here/corpus/$name/"* "$corpus/" 2>/dev/null || true
# The harnesses that read JSON share one dictionary.
case $name in
  cross_promo | remote_config | services_client) dict_file=$here/dict/json.dict ;;
  *) dict_file=$here/dict/$name.dict ;;
esac
dict=()
[ -f "$dict_file" ] && dict=(-dict="$dict_file")
# A slow input (over 10 s) counts as a find too.
"$binary" -max_total_time="$seconds" -timeout=10 -error_exitcode=1 -timeout_exitcode=1 -print_final_stats=1 \
  -artifact_prefix="$artifacts/" "${dict[@]}" "$corpus" >"$log" 2>&1
