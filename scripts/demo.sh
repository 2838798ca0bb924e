#!/usr/bin/env bash
# Runs what the suite can show on its embedded defaults: tavrin's link layer
# exchanging frames with the base-station peer over a pseudo-terminal, then tavrin
# itself with two base stations on ptys and the test host, which prints the path
# of a picture of its main form; then ormsby against an embedded server instance of its
# own (connect, attach, choose, back up), printing its boxes, the backup file and a
# picture of its window; then quillet's two runs in a shop folder of its own. Without a
# display they run on a virtual one.
set -euo pipefail
BUILD=${1:-build}
HERE=$(cd "$(dirname "$0")" && pwd)
echo "== tavrin link layer and a base station on a pty =="
"$BUILD/tests/peers/basestation/link_demo"
echo "== tavrin, two base stations and the host =="
display() {
    if [[ -z "${DISPLAY:-}" ]]; then
        xvfb-run -a -s "-screen 0 1024x768x24" "$@"
    else
        "$@"
    fi
}
display /usr/bin/python3 "$HERE/demo.py" "$BUILD"
echo "== ormsby: connect, attach, choose and back up a database =="
display "$BUILD/tests/peers/demo/ormsby_demo" "$BUILD" "$BUILD/demo/ormsby-main-window.png"
echo "== quillet: first-run registration, then a second start =="
display /usr/bin/python3 "$HERE/demo_quillet.py" "$BUILD"
