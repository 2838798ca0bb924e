#!/bin/sh
# Builds and runs the polling benchmark; fails when a figure is over its limit:
# CPU over wall time of the tavrin process below 0.02 with 8 x 32 silent terminals
# and with 8 x 32 terminals answering every poll with the idle answer (10 s each,
# the real executable under the offscreen platform), and the median time from a
# request's last byte to the reply's first byte below 2 ms.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
cmake --build "$build" --target polling_bench tavrin -j4 >/dev/null
out=$("$build/bench/polling_bench" --tavrin "$build/terminal-manager/tavrin" "$@")
echo "$out"
echo "$out" | awk '
  /^cpu_over_wall/ { if ($2 !~ /^[0-9.]+$/ || $2 >= 0.02) { print "FAIL: cpu over wall " $2; bad = 1 } }
  /^median_reply_ms/ { if ($2 < 0 || $2 >= 2) { print "FAIL: median reply " $2 " ms"; bad = 1 } }
  END { exit bad }'
