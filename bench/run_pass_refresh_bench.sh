#!/bin/sh
# Builds and runs the pass window's refresh benchmark: the refresh of each of its
# three views (room map, room list, sold out) over a busy day's database (5,000 open
# dish lines among 25,000), against the same statements prepared, bound and stepped
# straight on SQLite. Prints the medians of 20 rounds and refresh_over_sqlite_<view>
# for each view; fails when a view's ratio is 1.5 or more, or a figure is missing.
#   bench/run_pass_refresh_bench.sh [FOLDER]    (BUILD_DIR: the build folder, ./build)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
cmake --build "$build" --target pass_refresh_bench -j4 >/dev/null
status=0
out=$(QT_QPA_PLATFORM=offscreen "$build/bench/pass_refresh_bench" "$@") || status=$?
echo "$out"
[ "$status" -eq 0 ] || [ "$status" -eq 3 ] || { echo "FAIL: the benchmark ended with status $status"; exit 1; }
echo "$out" | awk '
  /^refresh_over_sqlite_/ {
    seen[$1] = 1
    if ($2 !~ /^[0-9.]+$/ || $2 >= 1.5) { print "FAIL: " $1 " " $2 " >= 1.5"; bad = 1 }
  }
  END {
    n = split("room_map room_list sold_out", views, " ")
    for (i = 1; i <= n; ++i)
      if (!(("refresh_over_sqlite_" views[i]) in seen)) { print "FAIL: no figure for " views[i]; bad = 1 }
    exit bad
  }'
