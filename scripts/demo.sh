#!/usr/bin/env bash
# Runs what the suite can show on its embedded defaults: tavrin's link layer
# exchanging frames with the base-station peer over a pseudo-terminal, then tavrin
# itself with two base stations on ptys and the test host, which prints the path
# of a picture of its main form; then quillet's two runs in a shop folder of its own.
# Without a display that runs on a virtual one.
set -euo pipefail
BUILD=${1:-build}
HERE=$(cd "$(dirname "$0")" && pwd)
echo "== tavrin link layer and a base station on a pty =="
"$BUILD/tests/peers/basestation/link_demo"
echo "== tavrin, two base stations and the host =="
run_on_display() {
    if [[ -z "${DISPLAY:-}" ]]; then
        xvfb-run -a -s "-screen 0 1024x768x24" /usr/bin/python3 "$@"
    else
        /usr/bin/python3 "$@"
    fi
}
run_on_display "$HERE/demo.py" "$BUILD"
echo "== quillet: first-run registration, then a second start =="
run_on_display "$HERE/demo_quillet.py" "$BUILD"
