#!/usr/bin/env bash
# tavrin with two base stations on ptys and the test host; prints the path of a
# picture of the main form. Without a display it runs on a virtual one.
set -euo pipefail
BUILD=${1:-build}
HERE=$(cd "$(dirname "$0")" && pwd)
if [[ -z "${DISPLAY:-}" ]]; then
    exec xvfb-run -a -s "-screen 0 1024x768x24" python3 "$HERE/demo.py" "$BUILD"
fi
exec python3 "$HERE/demo.py" "$BUILD"
