#!/usr/bin/env bash
# Regenerates the documentation's screenshots, docs/progress_dialog.png (the
# progress dialog in the middle of an extraction) and docs/abort_install.png
# (the box that Cancel opens), from a real installer under Wine.
#
# The Windows packer packs a payload large enough that the extraction takes
# a while; the window robot starts the installer in a Wine desktop window
# (there Wine draws the title bars itself; a bare Xvfb has no window
# manager to draw them), presses Cancel in the progress dialog a moment
# after it appears, holds the confirmation box (which pauses the
# extraction) long enough for its picture, answers No so the run ends
# normally, and prints each window's rectangle. The screen comes from the
# frame-buffer file of a private Xvfb, cut to the windows by
# scripts/frame_to_png.py (no image package needed).
#
#   scripts/screenshots.sh [WINDOWS_BUILD_DIR]     (default: build/windows)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/windows}" && pwd)
export QF_CACHE=${QF_CACHE:-$root/.cache}
export WINEPREFIX=${WINEPREFIX:-$QF_CACHE/wineprefix} WINEDEBUG=-all
wine_run=$root/cmake/wine-run.sh
packer=$build/tools/quellfield-pack.exe
stub=$build/driver/installer_stub.exe
program=$build/examples/SetupQuellfield.exe
robot=$build/tests/driver/robot_program.exe
for f in "$packer" "$stub" "$program" "$robot"; do
  [ -f "$f" ] || { echo "missing $f: build the windows configuration first" >&2; exit 1; }
done
win() { winepath -w "$1" 2>/dev/null; }

work=$(mktemp -d)
xvfb=
cleanup() {
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The payload: the recording program and random data, stored, so that the
# extraction lasts several seconds however fast the machine packs.
mkdir -p "$work/payload" "$work/fb"
cp "$program" "$work/payload/SetupQuellfield.exe"
for i in 1 2 3 4 5 6 7 8 9 10 11 12; do
  head -c $((24 << 20)) /dev/urandom >"$work/payload/data$i.bin"
done
"$wine_run" "$packer" "$(win "$work/payload")" -o "$(win "$work/Setup.exe")" --stub "$(win "$stub")" \
  --method copy --title "Quellfield" --execute-file SetupQuellfield.exe >/dev/null

# A private display whose screen Xvfb mirrors into a file.
numberfile=$work/display
Xvfb -displayfd 3 -fbdir "$work/fb" -screen 0 800x600x24 -nocursor -nolisten tcp 3>"$numberfile" </dev/null >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$numberfile" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n1 "$numberfile")
(wineserver -p && "$wine_run" cmd /c exit) </dev/null >/dev/null 2>&1 || true

# Robot: No (7) in boxes, Cancel (2) in the progress dialog 2 s after it
# appears, each box held 3 s. The desktop has the screen's size, so the
# robot's window rectangles are screen positions.
"$wine_run" explorer /desktop=Quellfield,800x600 "$robot" \
  --run "\"$(win "$work/Setup.exe")\" --report \"$(win "$work/report.txt")\"" 7 180000 2 2000 3000 \
  >"$work/robot.txt" 2>&1 &
robot_job=$!

# Waits for a robot line matching $1 and prints it.
wait_line() {
  for _ in $(seq 1200); do
    if grep -a -m1 -- "$1" "$work/robot.txt" 2>/dev/null; then return 0; fi
    sleep 0.1
  done
  echo "no window matched '$1'; the robot saw:" >&2
  cat "$work/robot.txt" >&2
  return 1
}
rect_of() { sed -n 's/.*\trect=\([-0-9,]*\).*/\1/p' <<<"$1" | tr -d '\r'; }
# A window's rectangle with a margin of the desktop around it.
margin() {
  local IFS=,
  read -r a b c d <<<"$1"
  echo "$((a - 8)),$((b - 8)),$((c + 8)),$((d + 8))"
}
# The screen is copied at once (the windows change); cut and converted later.
grab() { cp "$work/fb/Xvfb_screen0" "$work/$1.xwd"; }
shoot() { python3 "$root/scripts/frame_to_png.py" "$work/$1.xwd" "$2" "$3"; }

progress=$(wait_line '^progress ')
sleep 1  # a few timer ticks: percentage and bar have moved
grab progress
box=$(wait_line 'caption=Abort Install')
sleep 1  # the box has painted
grab box
mkdir -p "$root/docs"
shoot progress "$(margin "$(rect_of "$progress")")" "$root/docs/progress_dialog.png"
shoot box "$(margin "$(rect_of "$box")")" "$root/docs/abort_install.png"

code=0
wait "$robot_job" || code=$?
echo "installer exit code: $code (0 expected: Cancel was answered No)"
echo "wrote docs/progress_dialog.png and docs/abort_install.png"
