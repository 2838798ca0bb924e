#!/bin/sh
# Builds and runs the pass window's refresh benchmark: the refresh of each of its
# three views (room map, room list, sold out) over a busy day's database (5,000 open
# dish lines among 25,000), against the same statements prepared, bound and stepped
# straight on SQLite. Prints the medians of 20 rounds and refresh_over_sqlite_<view>
# for each view; fails when a view's ratio is 1.5 or more, or a figure is missing.
# With --engine postgresql (or FOH_BENCH_ENGINE=postgresql) the same on a PostgreSQL
# server the benchmark starts itself on 127.0.0.2, against the statements run straight
# through libpq: refresh_over_libpq_<view>. --delay-ms 1 puts that server behind a link
# delayed by 1 ms each way (a network namespace and the wirefilter of Debian's vde2; root only).
#   bench/run_pass_refresh_bench.sh [--engine embedded|postgresql] [--delay-ms N] [FOLDER]
#       (BUILD_DIR: the build folder, ./build)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
cmake --build "$build" --target pass_refresh_bench -j4 >/dev/null
status=0
out=$(QT_QPA_PLATFORM=offscreen "$build/bench/pass_refresh_bench" "$@") || status=$?
echo "$out"
[ "$status" -eq 0 ] || [ "$status" -eq 3 ] || { echo "FAIL: the benchmark ended with status $status"; exit 1; }
# Behind a delayed link the figures are reported; the goals are those of a loopback.
delayed=0
case " $* " in *" --delay-ms "*) delayed=1 ;; esac
echo "$out" | awk -v delayed="$delayed" '
  /^engine postgresql$/ { direct = "libpq" }
  /^refresh_over_(sqlite|libpq)_/ {
    seen[$1] = 1
    if ($2 !~ /^[0-9.]+$/ || $2 >= 1.5) { print (delayed ? "over the loopback goal: " : "FAIL: ") $1 " " $2 " >= 1.5"; if (!delayed) bad = 1 }
  }
  END {
    if (direct == "") direct = "sqlite"
    n = split("room_map room_list sold_out", views, " ")
    for (i = 1; i <= n; ++i)
      if (!(("refresh_over_" direct "_" views[i]) in seen)) { print "FAIL: no figure for " views[i]; bad = 1 }
    exit bad
  }'
