#!/usr/bin/env bash
# Runs what the suite can show on its embedded defaults: tavrin's link layer
# exchanging frames with the base-station peer over a pseudo-terminal, quillet's
# connectivity objects (a serial port on a pty, a dial, FTP on loopback), then tavrin
# itself with two base stations on ptys and the test host, a network notice for
# one terminal whose next poll (03 FC, a message waits) the trace shows, and the path
# of a picture of its main form; then quillet's two runs in a shop folder of its own and
# its pass window over a sample day; then ormsby against an embedded server instance of
# its own (connect, attach, choose, back up), printing its boxes, the backup file and a
# picture of its window. Without a display they run on a virtual one.
set -euo pipefail
BUILD=${1:-build}
HERE=$(cd "$(dirname "$0")" && pwd)
echo "== tavrin link layer and a base station on a pty =="
"$BUILD/tests/peers/basestation/link_demo"
echo "== quillet's connectivity objects =="
"$BUILD/tests/peers/demo/connectivity_demo"
echo "== tavrin, two base stations and the host =="
display() {
    if [[ -z "${DISPLAY:-}" ]]; then
        xvfb-run -a -s "-screen 0 1024x768x24" "$@"
    else
        "$@"
    fi
}
display /usr/bin/python3 "$HERE/demo.py" "$BUILD"
echo "== quillet: first-run registration, then a second start =="
display /usr/bin/python3 "$HERE/demo_quillet.py" "$BUILD"
echo "== ormsby: connect, attach, choose and back up a database =="
display "$BUILD/tests/peers/demo/ormsby_demo" "$BUILD" "$BUILD/demo/ormsby-main-window.png"
