#!/usr/bin/env bash
# Damaged installers under Wine. The Windows packer builds one small
# installer (a batch file as installer program and a data file, LZMA);
# then copies of it with one byte of the archive changed, or cut short
# inside the archive, or with some of the files' packed data taken out
# while the header stays intact and readable (only the data is short), run
# with the silent switch. Every run must end with
# exit code 0 and the right files seen by the installer program, or with
# exit code 1 and no program started; within the time limit; with its
# temporary folder removed; and with nothing written anywhere else. The good
# installer must also work under a Unicode and a ~200-character TEMP path.
#   robustness.sh PACKER.exe STUB.exe WITH_TEMP.exe
# Bounded form: 40 changed bytes spread over the archive, 10 truncations,
# 6 stretches of the files' packed data taken out.
# QF_ROBUST_LONG=1: every byte of the archive changed, every truncation and
# 1, 2, 16 bytes and all the rest of the files' packed data taken out at
# every start.
set -u
packer=$1 stub=$2 launcher=$3
here=$(cd "$(dirname "$0")" && pwd)
wine_run=$here/../../../cmake/wine-run.sh
export WINEPREFIX=${WINEPREFIX:-${QF_CACHE:-$here/../../../.cache}/wineprefix} WINEDEBUG=-all
work=$(mktemp -d /tmp/qfrobust.XXXXXX)
trap 'rm -rf "$work"' EXIT
run_limit=60  # seconds per installer run; a good one takes about two

# Wine's Z: drive is the Unix root; converting here saves a Wine start per path.
[ "$(winepath -w / 2>/dev/null)" = 'Z:\' ] || { echo "Wine's Z: is not /" >&2; exit 2; }
win() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }

# The payload: names no other test uses, so a stray copy anywhere in the
# Wine drive is found by name.
mkdir -p "$work/payload/qfr_data" "$work/run" "$work/temp/t" "$work/reports"
: >"$work/run.out"
printf 'hello from the robustness payload\r\n' >"$work/payload/qfr_data/qfr_hello.txt"
cat >"$work/payload/qfr_setup.cmd" <<'CMD'
@echo off
if not "%1"=="--report" exit /b 5
echo installer program started> "%~2"
type qfr_data\qfr_hello.txt>> "%~2"
dir /b /s>> "%~2"
exit /b 0
CMD
sed -i 's/$/\r/' "$work/payload/qfr_setup.cmd"
printf 'ExecuteFile="qfr_setup.cmd"\n' >"$work/setup.cfg"
"$wine_run" "$packer" "$(win "$work/payload")" -o "$(win "$work/good.exe")" --config "$(win "$work/setup.cfg")" \
  --method lzma --stub "$(win "$stub")" >"$work/pack.out" 2>&1
if [ ! -f "$work/good.exe" ]; then
  echo "FAILED: the packer made no installer"; cat "$work/pack.out"; exit 1
fi

# Where the archive starts: the signature whose start record points at a
# next header that ends exactly at the end of the file.
archive_start=$(python3 - "$work/good.exe" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
sig = b'7z\xbc\xaf\x27\x1c'
at = data.find(sig)
while at >= 0:
    if at + 32 <= len(data):
        offset, size = struct.unpack_from('<QQ', data, at + 12)
        if at + 32 + offset + size == len(data):
            print(at); break
    at = data.find(sig, at + 1)
PY
)
[ -n "$archive_start" ] || { echo "FAILED: no archive found in the installer"; exit 1; }
size=$(stat -c %s "$work/good.exe")
echo "installer: $size bytes, archive from $archive_start ($((size - archive_start)) bytes)"

# The cases, one per line: "flip POSITION XOR", "cut LENGTH" or "gap
# POSITION LENGTH" (packed data taken out).
python3 - "$work/good.exe" "$archive_start" "${QF_ROBUST_LONG:-0}" >"$work/cases" <<'PY'
import random, struct, sys
data = open(sys.argv[1], 'rb').read()
start, size, long_form = int(sys.argv[2]), len(data), sys.argv[3] == '1'
n = size - start
data_from = start + 32
header = data_from + struct.unpack_from('<Q', data, start + 12)[0]
def number(b, at):  # a 7z number: (value, bytes it takes)
    first, mask, value = b[at], 0x80, 0
    for i in range(8):
        if first & mask == 0:
            return value | (first & (mask - 1)) << (8 * i), i + 1
        value |= b[at + 1 + i] << (8 * i)
        mask >>= 1
    return value, 9
# The files' packed data: all of it before a plain header; before the
# packed header's own stream when the header is packed (kind 0x17, then
# PackInfo 0x06 with the stream's position).
data_end = data_from + number(data, header + 2)[0] if data[header] == 0x17 else header
if long_form:
    for p in range(start, size): print('flip', p, 0xFF)
    for length in range(start, size): print('cut', length)
    for at in range(data_from, data_end):
        for length in sorted({1, 2, 16, data_end - at}):
            if at + length <= data_end: print('gap', at, length)
else:
    # One position in each of 40 equal stretches: the start record, the
    # packed data and the header all get some.
    rnd = random.Random(20240601)
    for k in range(40):
        lo, hi = start + n * k // 40, start + n * (k + 1) // 40
        print('flip', rnd.randrange(lo, max(hi, lo + 1)), 0xFF if k % 2 == 0 else 0x01)
    for k in range(10):
        print('cut', start + n * k // 10 + rnd.randrange(0, max(n // 10, 1)))
    # One byte, a few, everything after some point, and all of the data.
    d = data_end - data_from
    for at, length in ((data_from, 1), (data_from + d // 2, 1), (data_from + d // 3, max(d // 4, 1)),
                       (data_end - 1, 1), (data_from + d // 2, d - d // 2), (data_from, d)):
        print('gap', at, length)
PY

installed=0 refused=0 faults=0
fault() { faults=$((faults + 1)); echo "FAULT: $*"; }

# run_installer NAME FILE TEMP_FOLDER: runs one installer and judges it;
# sets $outcome to installed, refused or fault.
run_installer() {
  local name=$1 file=$2 temp=$3 rc attempt
  rm -f "$work/reports/report.txt" "$work/run/installer.exe"
  cp "$file" "$work/run/installer.exe"
  touch "$work/marker"
  # Wine now and then fails to create a process under load (error 1359 in
  # the launcher, exit code 98) before the installer runs at all: that one
  # start is tried again.
  for attempt in 1 2; do
    timeout -k 10 $((run_limit + 30)) "$wine_run" "$launcher" "$run_limit" "$(win "$temp")" \
      "$(win "$work/run/installer.exe")" -y --report "$(win "$work/reports/report.txt")" >"$work/run.out" 2>&1
    rc=$?
    [ $rc = 98 ] && grep -q "cannot start" "$work/run.out" || break
    echo "note: $name: Wine could not start the installer ($(tr -d '\r' <"$work/run.out")); once more"
  done
  outcome=fault
  case $rc in
    0)
      if grep -q "installer program started" "$work/reports/report.txt" 2>/dev/null &&
         grep -q "hello from the robustness payload" "$work/reports/report.txt" &&
         grep -q 'qfr_setup.cmd' "$work/reports/report.txt"; then
        outcome=installed
      else
        fault "$name: exit code 0 without the right files"
      fi ;;
    1)
      if [ -e "$work/reports/report.txt" ]; then
        fault "$name: exit code 1 after the installer program ran"
      else
        outcome=refused
      fi ;;
    99|124|137) fault "$name: hung (ended after the time limit)" ;;
    *) fault "$name: exit code $rc"; sed 's/^/  /' "$work/run.out" | head -5 ;;
  esac
  if [ -n "$(ls -A "$temp")" ]; then
    fault "$name: left in the temporary folder: $(ls -A "$temp" | head -3 | tr '\n' ' ')"
    outcome=fault
    rm -rf "${temp:?}"/*
  fi
  # Nothing new anywhere in the work tree but the report and the entries of
  # the temporary folder, and no payload name anywhere in the Wine drive.
  local stray
  stray=$(find "$work" -newer "$work/marker" ! -path "$temp" ! -path "$work/reports" \
            ! -path "$work/reports/report.txt" ! -path "$work/run.out" ! -path "$work/temp" 2>/dev/null;
          find "$WINEPREFIX/drive_c" -newer "$work/marker" -name 'qfr_*' 2>/dev/null)
  if [ -n "$stray" ]; then
    fault "$name: written outside the temporary folder: $(echo "$stray" | head -3 | tr '\n' ' ')"
    outcome=fault
  fi
}

# A folder under $work/temp whose Windows path is exactly N characters.
deep_folder() {
  local path=$work/temp/deep$1 n
  while n=$(win "$path" | wc -c); [ "$n" -lt "$1" ]; do
    local k=$(($1 - n - 1))
    [ $k -gt 40 ] && k=40
    [ $k -lt 1 ] && k=1
    path=$path/$(printf '%*s' "$k" '' | tr ' ' d)
  done
  mkdir -p "$path"
  printf '%s' "$path"
}

# The good installer in a plain, a Unicode and a 200-character TEMP folder.
# Under a 250-character one its files' paths pass the 260 characters the
# shell can start from: a clean failure is right there, but no hang and no
# folder left behind.
unicode_temp="$work/temp/Ünïcödé ☃ 日本 ü"
mkdir -p "$unicode_temp"
for case in "plain|$work/temp/t" "Unicode|$unicode_temp" "200-character|$(deep_folder 200)" \
            "250-character|$(deep_folder 250)"; do
  label="good installer, ${case%%|*} TEMP" temp=${case#*|}
  run_installer "$label" "$work/good.exe" "$temp"
  case $outcome in
    installed) echo "ok: $label" ;;
    refused)
      if [ "${case%%|*}" = 250-character ]; then echo "ok: $label: refused cleanly"; else fault "$label: refused"; fi ;;
  esac
done

# The damaged installers.
while read -r kind at pattern; do
  if [ "$kind" = flip ]; then
    python3 - "$work/good.exe" "$work/damaged.exe" "$at" "$pattern" <<'PY'
import sys
b = bytearray(open(sys.argv[1], 'rb').read()); b[int(sys.argv[3])] ^= int(sys.argv[4])
open(sys.argv[2], 'wb').write(b)
PY
    name="byte $at xor $(printf %02X "$pattern")"
  elif [ "$kind" = gap ]; then
    python3 - "$work/good.exe" "$work/damaged.exe" "$archive_start" "$at" "$pattern" <<'PY' ||
import binascii, struct, sys
b = bytearray(open(sys.argv[1], 'rb').read())
start, at, length = int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
offset = struct.unpack_from('<Q', b, start + 12)[0]
header = start + 32 + offset - length
del b[at:at + length]
# The header stays readable: a packed header's stream moved down by the
# bytes taken out, and the start record points at the header again, both
# with correct CRCs. Only the files' data is short.
def number(b, at):  # a 7z number: (value, bytes it takes)
    first, mask, value = b[at], 0x80, 0
    for i in range(8):
        if first & mask == 0:
            return value | (first & (mask - 1)) << (8 * i), i + 1
        value |= b[at + 1 + i] << (8 * i)
        mask >>= 1
    return value, 9
def encode(value):
    for n in range(8):
        if value < 1 << (7 * (n + 1)):
            high = value >> (8 * n)
            return bytes([(0xFF00 >> n) & 0xFF | high]) + value.to_bytes(8, 'little')[:n]
    return b'\xff' + value.to_bytes(8, 'little')
if b[header] == 0x17:
    assert b[header + 1] == 0x06
    position, width = number(b, header + 2)
    assert position >= length
    b[header + 2:header + 2 + width] = encode(position - length)
struct.pack_into('<Q', b, start + 20, len(b) - header)
size = len(b) - header
struct.pack_into('<Q', b, start + 12, offset - length)
struct.pack_into('<I', b, start + 28, binascii.crc32(bytes(b[header:header + size])))
struct.pack_into('<I', b, start + 8, binascii.crc32(bytes(b[start + 12:start + 32])))
open(sys.argv[2], 'wb').write(b)
PY
      { fault "gap $at $pattern: could not make the case"; continue; }
    name="packed data from $at, $pattern bytes taken out"
  else
    head -c "$at" "$work/good.exe" >"$work/damaged.exe"
    name="cut to $at bytes"
  fi
  run_installer "$name" "$work/damaged.exe" "$work/temp/t"
  case $outcome in
    installed) installed=$((installed + 1)) ;;
    refused) refused=$((refused + 1)) ;;
  esac
done <"$work/cases"

echo "damaged installers: $(wc -l <"$work/cases") runs, $installed installed correctly, $refused refused," \
  "$faults faults"
[ "$faults" = 0 ]
