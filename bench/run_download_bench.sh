#!/bin/sh
# Builds and runs the download benchmark (about five minutes): 32 terminals take all
# ten categories (725 records) over one pty paced at 19200 baud with a 2 ms confirm
# delay. Prints the broadcasts sent again and the polls each terminal needed (725,
# one a record, when every record was confirmed at once). Fails when a terminal did
# not end with success, or when the download's time beyond its prescribed pauses
# and confirm delays is 1.3 times the wire time or more. DOWNLOAD_BENCH_TRACE=<file>
# keeps the link's trace lines of the run, with their times.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
cmake --build "$build" --target download_bench -j4 >/dev/null
out=$("$build/bench/download_bench")
echo "$out"
echo "$out" | awk '
  /^download_over_wire/ { seen = 1; if ($2 >= 1.3) { print "FAIL: download over wire " $2 " >= 1.3"; bad = 1 } }
  END { if (!seen) { print "FAIL: no figure"; bad = 1 } exit bad }'
