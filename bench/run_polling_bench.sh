#!/bin/sh
# Builds and runs the polling benchmark; fails when a figure is over its limit:
# CPU over wall time of the tavrin process below 0.02 with 8 x 32 silent terminals
# and with 8 x 32 terminals answering every poll with the idle answer (10 s each,
# the real executable under the offscreen platform), and the median time from a
# request's last byte to the reply's first byte below 2 ms; and how late a 10 ms
# timer runs on the event loop of tavrin's main form, wired as the program wires it,
# while the polling thread works 8 x 32 answering terminals and the form redraws its
# terminal list and the download grid reads its rows' state every 100 ms: 99th
# percentile below 10 ms and maximum below 50 ms, with every line taking bytes and
# with one line that takes nothing; and in those two runs the time between two polls of
# one answering port (a poll, its idle answer and the answer wait of 60 ms after it,
# some 70 ms) below 100 ms at the 99th percentile and below 1 s at its longest, where a
# write that waited for the stalled line would stop every port for its 5 s limit.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
cmake --build "$build" --target polling_bench tavrin -j4 >/dev/null
out=$("$build/bench/polling_bench" --tavrin "$build/terminal-manager/tavrin" "$@")
echo "$out"
echo "$out" | awk '
  /^cpu_over_wall/ { if ($2 !~ /^[0-9.]+$/ || $2 >= 0.02) { print "FAIL: cpu over wall " $2; bad = 1 } }
  /^median_reply_ms/ { if ($2 < 0 || $2 >= 2) { print "FAIL: median reply " $2 " ms"; bad = 1 } }
  /^main_thread_lag_p99_ms/ { if ($2 < 0 || $2 >= 10) { print "FAIL: main thread lag p99 " $2 " ms"; bad = 1 } }
  /^main_thread_lag_max_ms/ { if ($2 < 0 || $2 >= 50) { print "FAIL: main thread lag max " $2 " ms"; bad = 1 } }
  /^answering_ports_poll_gap_p99_ms/ { if ($2 < 0 || $2 >= 100) { print "FAIL: poll gap p99 " $2 " ms"; bad = 1 } }
  /^answering_ports_poll_gap_max_ms/ { if ($2 < 0 || $2 >= 1000) { print "FAIL: a port went " $2 " ms between polls"; bad = 1 } }
  END { exit bad }'
