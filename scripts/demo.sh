#!/usr/bin/env bash
# Runs what the suite can show on its embedded defaults: for now tavrin's link
# layer exchanging frames with the base-station peer over a pseudo-terminal.
set -euo pipefail
BUILD=${1:-build}
echo "== tavrin link layer and a base station on a pty =="
"$BUILD/tests/peers/basestation/link_demo"
