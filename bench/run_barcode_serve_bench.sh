#!/bin/sh
# Builds and runs the barcode serving benchmark: 1,000 scans of distinct open lines,
# each served as the pass window serves a scan (lookup, update and commit on its
# transaction object), over a database of 100,000 dish lines. Prints the median and
# the 95th percentile of one scan; fails when the median is 5 ms or more, or is
# missing.
#   bench/run_barcode_serve_bench.sh [FOLDER]    (BUILD_DIR: the build folder, ./build)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
cmake --build "$build" --target barcode_serve_bench -j4 >/dev/null
status=0
out=$("$build/bench/barcode_serve_bench" "$@") || status=$?
echo "$out"
[ "$status" -eq 0 ] || [ "$status" -eq 2 ] || { echo "FAIL: the benchmark ended with status $status"; exit 1; }
echo "$out" | awk '
  /^serve_median_ms/ { seen = 1; if ($2 !~ /^[0-9.]+$/ || $2 >= 5) { print "FAIL: median " $2 " ms >= 5"; bad = 1 } }
  END { if (!seen) { print "FAIL: no figure"; bad = 1 } exit bad }'
