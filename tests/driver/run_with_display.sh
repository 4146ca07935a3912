#!/usr/bin/env bash
# Runs a command with a private X display: starts Xvfb on a free display
# number, runs the command with DISPLAY set, and stops that Xvfb (by its
# own process id) however the command ends. Without a display Wine's
# message boxes fail at once, and a test of a box would pass unseen.
set -u
numberfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$numberfile" </dev/null >/dev/null 2>&1 &
xvfb=$!
cleanup() {
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  rm -f "$numberfile"
}
trap cleanup EXIT
for _ in $(seq 100); do
  [ -s "$numberfile" ] && break
  sleep 0.1
done
display=$(head -n1 "$numberfile")
if [ -z "$display" ]; then
  echo "Xvfb did not start" >&2
  exit 1
fi
DISPLAY=:$display "$@"
