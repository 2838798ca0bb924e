#!/usr/bin/env bash
# Runs what the suite can show on its embedded defaults.
set -euo pipefail
BUILD=${1:-build}
echo "Nothing to demonstrate yet in $BUILD."
