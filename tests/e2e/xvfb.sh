#!/bin/sh
# xvfb-run on a display number of its own. `xvfb-run -a` takes the first
# number without a lock file, so two runs that start at the same moment (ctest
# runs several windowed tests at once) can take the same one: one of them then
# draws on the other's server, or waits on it until it is killed. Here a
# number is claimed atomically (mkdir) before xvfb-run starts a server on it.
#   tests/e2e/xvfb.sh [xvfb-run options] COMMAND [ARGS...]
# Claims older than a day (left by a run that was killed) are cleared.
find /tmp -maxdepth 1 -name '.holdout-xvfb-*' -mmin +1440 -exec rmdir {} + 2>/dev/null
# No session bus for the virtual display: libdbus would otherwise start one
# (a fork from a process with threads running, which can hang).
DBUS_SESSION_BUS_ADDRESS=${DBUS_SESSION_BUS_ADDRESS:-disabled:}
export DBUS_SESSION_BUS_ADDRESS
n=99
while [ "$n" -lt 1000 ]; do
  claim="/tmp/.holdout-xvfb-$n"
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ] && mkdir "$claim" 2>/dev/null; then
    xvfb-run -n "$n" "$@"
    status=$?
    rmdir "$claim"
    exit "$status"
  fi
  n=$((n + 1))
done
echo "xvfb.sh: no free display number from 99 to 999" >&2
exit 1
