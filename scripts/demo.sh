#!/usr/bin/env bash
# The main job: builds the packer (native) and the stub (Windows), packs the
# example payload into an installer, runs it under Wine with the silent
# switch and tells what happened.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
export QF_CACHE=${QF_CACHE:-$ROOT/.cache}
JOBS=${JOBS:-$(nproc)}

bash scripts/setup.sh

step() { printf '\n== %s\n' "$*"; }

step "building the packer (native) and the stub (Windows)"
cmake -S . -B build/native -G Ninja -DQF_CACHE_DIR="$QF_CACHE" >/dev/null
cmake --build build/native -j"$JOBS" --target quellfield-pack >/dev/null
cmake -S . -B build/windows -G Ninja -DQF_CACHE_DIR="$QF_CACHE" -DCMAKE_BUILD_TYPE=MinSizeRel \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake >/dev/null
cmake --build build/windows -j"$JOBS" --target installer_stub example_setup_program >/dev/null

DEMO=build/demo
rm -rf "$DEMO"
mkdir -p "$DEMO/payload"
cp -r examples/payload/. "$DEMO/payload/"
cp build/windows/examples/SetupQuellfield.exe "$DEMO/payload/"

step "packing examples/payload with examples/setup.cfg"
build/native/tools/quellfield-pack "$DEMO/payload" -o "$DEMO/QuellfieldExample.exe" \
  --config examples/setup.cfg --stub build/windows/driver/installer_stub.exe

export WINEPREFIX=$QF_CACHE/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine_temp=$(wine cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')
temp_unix=$(winepath -u "$wine_temp" 2>/dev/null)
before=$( (ls -d "$temp_unix"/7zS* 2>/dev/null || true) | wc -l)
report_unix=$ROOT/$DEMO/report.txt
report_win=$(winepath -w "$report_unix" 2>/dev/null)

step "running the installer under Wine: QuellfieldExample.exe -y --report <file>"
set +e
bash tests/driver/run_with_display.sh wine "$DEMO/QuellfieldExample.exe" -y --report "$report_win"
code=$?
set -e
after=$( (ls -d "$temp_unix"/7zS* 2>/dev/null || true) | wc -l)

step "what happened"
if [ -f "$report_unix" ]; then
  echo "files extracted and verified (the stub starts the program only after every digest matched)"
  iconv -f UTF-8 -t UTF-8 "$report_unix" | tr -d '\r' | sed 's/^\xEF\xBB\xBF//'
else
  echo "the installer program did not run"
fi
echo "installer exit code: $code"
if [ "$after" -le "$before" ]; then
  echo "temporary folder removed ($wine_temp holds no new 7zS folder)"
else
  echo "a temporary folder was left behind in $wine_temp"
fi
wineserver -k 2>/dev/null || true
[ "$code" = 0 ] && [ -f "$report_unix" ] && [ "$after" -le "$before" ]
