#!/bin/sh
# Writes deploy/nginx.conf with its @NAME@ values filled in:
#   deploy/nginx-conf.sh OUT RUN_DIR=DIR LISTEN=HOST:PORT CERTIFICATE=FILE \
#     CERTIFICATE_KEY=FILE UPSTREAMS="HOST:PORT ..." [WORKERS=N|auto] [OPEN_FILES=N]
# RUN_DIR holds the pid file, the error log and the temporary files.
set -eu
[ $# -ge 1 ] || { echo "usage: $0 OUT NAME=VALUE..." >&2; exit 2; }
out=$1
shift
WORKERS=auto
OPEN_FILES=65536
for pair in "$@"; do
  case "$pair" in
    RUN_DIR=* | LISTEN=* | CERTIFICATE=* | CERTIFICATE_KEY=* | UPSTREAMS=* | WORKERS=* | OPEN_FILES=*) export "$pair" ;;
    *) echo "$0: unknown value '$pair'" >&2; exit 2 ;;
  esac
done
for name in RUN_DIR LISTEN CERTIFICATE CERTIFICATE_KEY UPSTREAMS; do
  eval "[ -n \"\${$name:-}\" ]" || { echo "$0: $name is required" >&2; exit 2; }
done
export RUN_DIR LISTEN CERTIFICATE CERTIFICATE_KEY UPSTREAMS WORKERS OPEN_FILES
awk '
  /@UPSTREAM_SERVERS@/ {
    indent = $0; sub(/@UPSTREAM_SERVERS@.*/, "", indent)
    n = split(ENVIRON["UPSTREAMS"], servers, " ")
    for (i = 1; i <= n; ++i) printf "%sserver %s max_fails=1 fail_timeout=5s;\n", indent, servers[i]
    next
  }
  {
    n = split("RUN_DIR LISTEN CERTIFICATE_KEY CERTIFICATE WORKERS OPEN_FILES", names, " ")
    for (i = 1; i <= n; ++i) gsub("@" names[i] "@", ENVIRON[names[i]])
    print
  }' "$(dirname "$0")/nginx.conf" >"$out"
