#!/usr/bin/env bash
# Backup and restore of a 1 GB database, the server's and the database tool's,
# against cp of the data file followed by an fsync of the copy (each below 1.3),
# the tool's steps against the direct statements (below 1.10), attach/detach of a
# 2 MB against the 1 GB database (below 2.0), and the longest wait of another
# connection writing a row every 10 ms during the backups (writer_wait_max_ms, below
# 100), in one run; the ratios to a plain cp are printed beside them. Exits non-zero
# when a figure is over its goal. Needs about 4 GB free where it runs (df -h).
#   bench/dbserver_bench.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
cmake --build "$build" --target dbserver-bench -j4 >/dev/null
exec "$build/bench/dbserver-bench"
