#!/bin/sh
# Runs a display test whose X server or window manager cannot start (FOH_TEST_DISPLAY
# says how) and passes only when the run fails and says that `$2` did not start: such a
# test must fail, never skip or pass.
#   fails_without_display.sh <test executable> <what cannot start>
out=$("$1" 2>&1)
status=$?
printf '%s\n' "$out"
[ "$status" -ne 0 ] || { echo "the run passed (status 0)"; exit 1; }
printf '%s' "$out" | grep -q "$2.*did not start" || { echo "it does not say that $2 did not start"; exit 1; }
