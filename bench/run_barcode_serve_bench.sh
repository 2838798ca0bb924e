#!/bin/sh
# Builds and runs the barcode serving benchmark: 1,000 scans of distinct open lines,
# each served by the serving step (lookup, update and commit on a transaction object),
# over a database of 100,000 dish lines, then 1,000 more handed to the serving writer
# as the pass window hands them over. Prints the medians and 95th percentiles of one
# scan and the writer's median over the direct one; fails when either median is 5 ms
# or more, or is missing. With --engine postgresql (or FOH_BENCH_ENGINE=postgresql) the
# same on a PostgreSQL server the benchmark starts itself on 127.0.0.2; --delay-ms 1 puts
# that server behind a link delayed by 1 ms each way (a network namespace and Debian's vde2
# wirefilter; root only).
#   bench/run_barcode_serve_bench.sh [--engine embedded|postgresql] [--delay-ms N] [FOLDER]
#       (BUILD_DIR: the build folder, ./build)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
cmake --build "$build" --target barcode_serve_bench -j4 >/dev/null
status=0
out=$("$build/bench/barcode_serve_bench" "$@") || status=$?
echo "$out"
[ "$status" -eq 0 ] || [ "$status" -eq 2 ] || { echo "FAIL: the benchmark ended with status $status"; exit 1; }
# Behind a delayed link the figures are reported; the goals are those of a loopback.
delayed=0
case " $* " in *" --delay-ms "*) delayed=1 ;; esac
echo "$out" | awk -v delayed="$delayed" '
  /^(writer_)?serve_median_ms/ {
    seen[$1] = 1
    if ($2 !~ /^[0-9.]+$/ || $2 >= 5) { print (delayed ? "over the loopback goal: " : "FAIL: ") $1 " " $2 " ms >= 5"; if (!delayed) bad = 1 }
  }
  END {
    if (!("serve_median_ms" in seen) || !("writer_serve_median_ms" in seen)) { print "FAIL: no figure"; bad = 1 }
    exit bad
  }'
