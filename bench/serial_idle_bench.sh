#!/bin/sh
# Builds and runs the idle serial-port benchmark: a port object open and idle on a
# pty for 10 s. Prints the polls counted (about 50: one every 200 ms) and the
# process's CPU time over wall time, and fails when that share is 0.002 or more or
# when the poller did not run its polls.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
cmake --build "$build" --target serial_idle_bench -j4 >/dev/null
out=$("$build/bench/serial_idle_bench" "${1:-10}")
echo "$out"
echo "$out" | awk '
  /^idle_seconds/ { secs = $2 }
  /^polls/ { polls = $2 }
  /^cpu_over_wall/ { if ($2 >= 0.002) { print "FAIL: cpu over wall " $2 " >= 0.002"; bad = 1 } }
  END {
    want = secs * 5
    if (polls < want * 0.8 || polls > want * 1.05 + 1) { print "FAIL: " polls " polls in " secs " s"; bad = 1 }
    exit bad
  }'
