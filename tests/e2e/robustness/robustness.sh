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
archive_start=$(python3 "$here/damage.py" start "$work/good.exe")
[ -n "$archive_start" ] || { echo "FAILED: no archive found in the installer"; exit 1; }
size=$(stat -c %s "$work/good.exe")
echo "installer: $size bytes, archive from $archive_start ($((size - archive_start)) bytes)"

# The cases (damage.py): one byte changed, the installer cut short inside
# the archive, or some of the files' packed data taken out.
python3 "$here/damage.py" cases "$work/good.exe" "$archive_start" "${QF_ROBUST_LONG:-0}" >"$work/cases"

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
  case $kind in
    flip) name="byte $at xor $(printf %02X "$pattern")" ;;
    cut) name="cut to $at bytes" ;;
    *) name="packed data from $at, $pattern bytes taken out" ;;
  esac
  if ! python3 "$here/damage.py" make "$work/good.exe" "$work/damaged.exe" "$archive_start" \
      "$kind" "$at" $pattern; then
    fault "$name: could not make the case"
    continue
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
