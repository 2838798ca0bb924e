#!/bin/sh
# Builds and runs the hang-up benchmark: the tavrin executable with three base stations
# on ptys, of which one's far side closes while a poll waits for its line. Fails when the
# median time between two polls of a healthy terminal (its idle answer 30 ms after the
# poll, then the answer wait of 60 ms) after the hang-up is 1.05 times that before it or
# more (4.5 ms), when the program's CPU time over the wall time after the hang-up is 0.02
# or more, or when the dead line is not logged exactly once.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
cmake --build "$build" --target hangup_bench tavrin -j4 >/dev/null
out=$("$build/bench/hangup_bench" --tavrin "$build/terminal-manager/tavrin" "$@")
echo "$out"
echo "$out" | awk '
  /^hangup_poll_median_after_over_before/ { seen++; if ($2 < 0 || $2 >= 1.05) { print "FAIL: median after over before " $2; bad = 1 } }
  /^hangup_cpu_over_wall/ { seen++; if ($2 < 0 || $2 >= 0.02) { print "FAIL: cpu over wall " $2; bad = 1 } }
  /^hangup_dead_line_entries/ { seen++; if ($2 != 1) { print "FAIL: the dead line logged " $2 " times"; bad = 1 } }
  END { if (seen != 3) { print "FAIL: a figure is missing"; bad = 1 } exit bad }'
