#!/usr/bin/env bash
# Regenerates the documentation's screenshots, docs/progress_dialog.png (the
# progress dialog in the middle of an extraction) and docs/abort_install.png
# (the box that Cancel opens), from a real installer under Wine.
#
# The Windows packer packs a payload large enough that the extraction takes
# a while; the window robot starts the installer, holds each window it sees
# for a moment before pressing (Cancel in the progress dialog, then No in
# the box, so the run ends normally) and prints each window's rectangle.
# The screen comes from the frame-buffer file of a private Xvfb, cut to the
# windows by scripts/frame_to_png.py (no image package needed).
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
  --method copy --title "Quellfield" >/dev/null

# A private display whose screen Xvfb mirrors into a file.
numberfile=$work/display
Xvfb -displayfd 3 -fbdir "$work/fb" -screen 0 800x600x24 -nolisten tcp 3>"$numberfile" </dev/null >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$numberfile" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n1 "$numberfile")
(wineserver -p && "$wine_run" cmd /c exit) </dev/null >/dev/null 2>&1 || true

# Robot: No (7) in boxes, Cancel (2) in the progress dialog, 2.5 s hold.
"$wine_run" "$robot" --run "\"$(win "$work/Setup.exe")\" --report \"$(win "$work/report.txt")\"" 7 180000 2 2500 \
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
# Union of two rectangles with a margin, for a shot of a box over its owner.
union() {
  local IFS=,
  read -r a b c d <<<"$1"
  read -r e f g h <<<"$2"
  echo "$(( (a < e ? a : e) - 8 )),$(( (b < f ? b : f) - 8 )),$(( (c > g ? c : g) + 8 )),$(( (d > h ? d : h) + 8 ))"
}
margin() { union "$1" "$1"; }
shoot() { python3 "$root/scripts/frame_to_png.py" "$work/fb/Xvfb_screen0" "$1" "$2"; }

mkdir -p "$root/docs"
progress=$(wait_line '^progress ')
sleep 1.5  # a few timer ticks: percentage and bar have moved
shoot "$(margin "$(rect_of "$progress")")" "$root/docs/progress_dialog.png"
box=$(wait_line 'caption=Abort Install')
sleep 0.8  # the box has painted
shoot "$(union "$(rect_of "$progress")" "$(rect_of "$box")")" "$root/docs/abort_install.png"

code=0
wait "$robot_job" || code=$?
echo "installer exit code: $code (0 expected: Cancel was answered No)"
echo "wrote docs/progress_dialog.png and docs/abort_install.png"
