#!/usr/bin/env bash
# Runs what the suite can show on its embedded defaults: tavrin's link layer
# exchanging frames with the base-station peer over a pseudo-terminal, quillet's
# connectivity objects (a serial port on a pty, a dial, FTP on loopback), then tavrin
# itself with two base stations on ptys and the test host, which prints the path
# of a picture of its main form. Without a display that runs on a virtual one.
set -euo pipefail
BUILD=${1:-build}
HERE=$(cd "$(dirname "$0")" && pwd)
echo "== tavrin link layer and a base station on a pty =="
"$BUILD/tests/peers/basestation/link_demo"
echo "== quillet's connectivity objects =="
"$BUILD/tests/peers/demo/connectivity_demo"
echo "== tavrin, two base stations and the host =="
if [[ -z "${DISPLAY:-}" ]]; then
    exec xvfb-run -a -s "-screen 0 1024x768x24" /usr/bin/python3 "$HERE/demo.py" "$BUILD"
fi
exec /usr/bin/python3 "$HERE/demo.py" "$BUILD"
