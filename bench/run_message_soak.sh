#!/bin/sh
# Builds tavrin and the base-station peer, then runs the message-port soak
# (bench/message_soak.py): 1,000 hostile or valid connections, 100 at a time, to
# the real tavrin on loopback with the test host and a base station on a pty.
# Prints threads, descriptors, the polling rate and the notices answered; fails
# when threads grow by more than one, descriptors stay open, a valid notice goes
# unanswered or terminal 5 is never polled with 03 FC. Stops by itself (about a
# minute).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
cmake --build "$build" --target tavrin basestation-peer -j4 >/dev/null
exec /usr/bin/python3 "$root/bench/message_soak.py" --build "$build" "$@"
