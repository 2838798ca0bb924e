#!/bin/sh
# Builds tavrin and the base-station peer, then runs the message-port soak
# (bench/message_soak.py): 1,000 hostile or valid connections, 100 at a time, to
# the real tavrin on loopback with the test host and a base station on a pty.
# Prints threads, descriptors, the polling rate and the notices answered, then
# runs the stalled phase (400 clients from 127.0.0.2 holding the port for 8 s
# while a valid notice comes every 50 ms) and prints valid_ok_ratio; fails
# when threads grow by more than one, descriptors stay open, a valid notice of the
# first traffic goes unanswered, valid_ok_ratio is below 0.95
# or terminal 5 is never polled with 03 FC. Stops by itself (about a
# minute).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
cmake --build "$build" --target tavrin basestation-peer -j4 >/dev/null
exec /usr/bin/python3 "$root/bench/message_soak.py" --build "$build" "$@"
