#!/usr/bin/env bash
# Backup and restore of a 200 MB database, the server's and the database tool's,
# against cp of the data file followed by an fsync of the copy (each below 1.3),
# the tool's steps against the direct statements (below 1.10), and attach/detach of
# a 2 MB against a 200 MB database (below 2.0), in one run; the ratios to a plain cp
# are printed beside them. Exits non-zero when a ratio is over its goal.
#   bench/dbserver_bench.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
cmake --build "$build" --target dbserver-bench -j4 >/dev/null
exec "$build/bench/dbserver-bench"
