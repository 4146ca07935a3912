#!/usr/bin/env bash
# End to end under Wine: the Windows packer builds installers from a small
# payload with the Windows stub, and the installers run with the silent
# switch. Cases: a good installer (program started with its parameters,
# every file verified, exit code, temporary folder removed), a damaged
# installer, the packer's refusals (too many files, unsafe names, a bad
# configuration), an Authenticode-signed installer, and a signed installer
# with one byte of its archive changed after signing.
#   installer_e2e.sh PACKER.exe STUB.exe SETUP_PROGRAM.exe
set -u
packer=$1 stub=$2 program=$3
here=$(cd "$(dirname "$0")" && pwd)
wine_run=$here/../../cmake/wine-run.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0
check() {  # check NAME CONDITION...
  local name=$1
  shift
  if "$@"; then passed=$((passed + 1)); echo "ok: $name"; else failed=$((failed + 1)); echo "FAILED: $name"; fi
}
win() { winepath -w "$1" 2>/dev/null; }
flip_byte() {  # flip_byte FILE OFFSET
  python3 - "$1" "$2" <<'PY'
import sys
p, at = sys.argv[1], int(sys.argv[2])
b = bytearray(open(p, 'rb').read()); b[at] ^= 0x55; open(p, 'wb').write(b)
PY
}
pack() { "$wine_run" "$packer" "$@" --stub "$(win "$stub")" >"$work/pack.out" 2>&1; }

export WINEPREFIX=${WINEPREFIX:-${QF_CACHE:-$here/../../.cache}/wineprefix} WINEDEBUG=-all
temp_unix=$(winepath -u "$("$wine_run" cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')")
count_temp() { ls -d "$temp_unix"/7zS* 2>/dev/null | wc -l; }

mkdir -p "$work/payload/data"
cp "$program" "$work/payload/SetupQuellfield.exe"
echo "hello" >"$work/payload/data/a.txt"
head -c 100000 /dev/urandom >"$work/payload/data/b.bin"
printf 'Title="E2E"\nExecuteFile="SetupQuellfield.exe"\nExecuteParameters="--from-config"\n' >"$work/setup.cfg"

# 1. A good installer.
pack "$(win "$work/payload")" -o "$(win "$work/good.exe")" --config "$(win "$work/setup.cfg")"
check "packer builds an installer" test -f "$work/good.exe"
cp "$work/pack.out" "$work/good.out"
before=$(count_temp)
"$wine_run" "$work/good.exe" -y --report "$(win "$work/report.txt")"
code=$?
check "installer exits with 0" test "$code" = 0
check "installer program ran" test -f "$work/report.txt"
check "parameters reached the program" grep -q -- "--from-config --report" "$work/report.txt"
check "the program ran in the temporary folder" grep -q "7zS" "$work/report.txt"
check "every file was there" grep -q "b.bin (100000 bytes)" "$work/report.txt"
check "temporary folder removed" test "$(count_temp)" -le "$before"

# 2. A damaged installer: one byte of the archive's data flipped.
cp "$work/good.exe" "$work/bad.exe"
size=$(stat -c %s "$work/bad.exe")
flip_byte "$work/bad.exe" "$((size - 2000))"
rm -f "$work/report.txt"
"$wine_run" "$work/bad.exe" -y --report "$(win "$work/report.txt")"
code=$?
check "damaged installer exits with 1" test "$code" = 1
check "damaged installer starts nothing" test ! -f "$work/report.txt"
check "temporary folder removed after a failure" test "$(count_temp)" -le "$before"

# 3. The packer's refusals leave no output file.
mkdir -p "$work/many"
for i in $(seq 1 21); do echo "$i" >"$work/many/f$i.txt"; done
pack "$(win "$work/many")" -o "$(win "$work/many.exe")"
check "more than 20 files refused" test $? != 0 -a ! -f "$work/many.exe"
grep -q "more than 20" "$work/pack.out" || { echo "  (message: $(cat "$work/pack.out"))"; }
mkdir -p "$work/unsafe"
echo x >"$work/unsafe/con.txt"
pack "$(win "$work/unsafe")" -o "$(win "$work/unsafe.exe")"
check "device name refused" test $? != 0 -a ! -f "$work/unsafe.exe"
printf 'Title="ok"\nBeginPrompt="open\n' >"$work/broken.cfg"
pack "$(win "$work/payload")" -o "$(win "$work/broken.exe")" --config "$(win "$work/broken.cfg")"
check "configuration error refused with its line" grep -q "line 2" "$work/pack.out"
check "no output after a configuration error" test ! -f "$work/broken.exe"

# 4. A signed installer still extracts, verifies and runs.
if command -v osslsigncode >/dev/null && command -v openssl >/dev/null; then
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 2 \
    -subj "/CN=Quellfield Test" >/dev/null 2>&1
  osslsigncode sign -certs "$work/cert.pem" -key "$work/key.pem" -in "$work/good.exe" \
    -out "$work/signed.exe" >/dev/null 2>&1
  check "installer signed" test -f "$work/signed.exe"
  rm -f "$work/report.txt"
  "$wine_run" "$work/signed.exe" -y --report "$(win "$work/report.txt")"
  code=$?
  check "signed installer exits with 0" test "$code" = 0
  check "signed installer ran the program" test -f "$work/report.txt"

  # 5. A byte changed after signing is refused. The signature only checks
  # what the signer saw; the digests inside the stub must catch the rest.
  # The signer appends its certificate table behind the file's end, so the
  # offset is taken in the unsigned file's archive region (the archive
  # ends the unsigned file), some KB before its end: packed payload data.
  archive_bytes=$(sed -n 's/.*archive \([0-9]*\)).*/\1/p' "$work/good.out")
  unsigned_size=$(stat -c %s "$work/good.exe")
  at=$((unsigned_size - 2000))
  check "changed byte lies in the archive" test -n "$archive_bytes" -a "$at" -ge "$((unsigned_size - ${archive_bytes:-0}))"
  cmp -s <(head -c "$unsigned_size" "$work/signed.exe" | tail -c +$((unsigned_size - ${archive_bytes:-0} + 1))) \
    <(tail -c "${archive_bytes:-0}" "$work/good.exe")
  check "signing left the archive where it was" test $? = 0
  cp "$work/signed.exe" "$work/tampered.exe"
  flip_byte "$work/tampered.exe" "$at"
  rm -f "$work/report.txt"
  before=$(count_temp)
  "$wine_run" "$work/tampered.exe" -y --report "$(win "$work/report.txt")"
  code=$?
  check "changed signed installer exits with 1" test "$code" = 1
  check "changed signed installer starts nothing" test ! -f "$work/report.txt"
  check "temporary folder removed after the refusal" test "$(count_temp)" -le "$before"
else
  echo "skipped: osslsigncode or openssl missing"
fi

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
