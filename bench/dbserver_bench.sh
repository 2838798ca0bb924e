#!/usr/bin/env bash
# Backup and restore of a 200 MB database against cp, and attach/detach of a 2 MB
# against a 200 MB database, in one run: prints the ratios (each below 2.0), and the
# database tool's backup and restore against cp (below 2.0) and against the direct
# statements (below 1.10).
#   bench/dbserver_bench.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
cmake --build "$build" --target dbserver-bench -j4 >/dev/null
exec "$build/bench/dbserver-bench"
