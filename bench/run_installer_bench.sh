#!/usr/bin/env bash
# Installers and extractors side by side, on two payloads:
#   P1  the 20 largest of Wine's x86-64 PE files (about 172.6 MB)
#   P2  the same files stripped of their symbols
#
# Packing (one timed run each, 2 threads where the tool has threads):
#   our packer (default settings, and --level 9), makensis (solid LZMA),
#   xz -9e on a tar of the payload (size reference).
# Installing under Wine (interleaved rounds):
#   our installer with the silent switch, starting a trivial GUI program
#   (bench/programs/trivial_setup.cc, kept outside the payload);
#   the NSIS installer of the same files, silent, starting the same program
#   and removing what it unpacked, as ours removes its temporary folder.
# Extracting natively (interleaved rounds, tmpfs):
#   our archive tool on our multi-block x86+LZMA2 archive and on bsdtar's
#   LZMA2 archive, bsdtar and py7zr on bsdtar's archive, raw liblzma
#   decoding (xz -T1 -d of a one-block .xz: the single-thread limit) and
#   xz -T2 -d of a multi-block .xz.
# Every command is timed as a whole process by /usr/bin/time (wall, peak
# resident memory). Results: bench/results/installer_bench.md (+ .png when
# matplotlib is available), with the raw runs in $WORK/runs.txt.
#
# Usage: bench/run_installer_bench.sh [ROUNDS]   (env: WORK, QF_CACHE,
#        NATIVE_BUILD, WINDOWS_BUILD, SKIP_PACK=1 to reuse packed files)
set -euo pipefail
ROUNDS=${1:-5}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
QF_CACHE=${QF_CACHE:-$ROOT/.cache}
NATIVE_BUILD=${NATIVE_BUILD:-$ROOT/build/benchrel}
WINDOWS_BUILD=${WINDOWS_BUILD:-$ROOT/build/windows}
WORK=${WORK:-/dev/shm/qf_installer_bench}
WINE_PE=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
RESULTS=$ROOT/bench/results/installer_bench.md
export WINEDEBUG=-all
# Installers show their windows (our progress window also with -y): the runs
# need a display, and a Wine prefix whose server no other display shares.
if [ -z "${QF_BENCH_DISPLAY:-}" ]; then
  QF_BENCH_DISPLAY=1 exec bash "$ROOT/tests/driver/run_with_display.sh" bash "$0" "$@"
fi

cmake -S "$ROOT" -B "$NATIVE_BUILD" -G Ninja -DQF_CACHE_DIR="$QF_CACHE" -DCMAKE_BUILD_TYPE=Release \
  -DQF_BUILD_BENCH=ON >/dev/null
cmake --build "$NATIVE_BUILD" -j2 --target quellfield-pack quellfield-7z make_bench_7z >/dev/null
cmake -S "$ROOT" -B "$WINDOWS_BUILD" -G Ninja -DQF_CACHE_DIR="$QF_CACHE" -DCMAKE_BUILD_TYPE=MinSizeRel \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" >/dev/null
cmake --build "$WINDOWS_BUILD" -j2 --target installer_stub >/dev/null
PACK=$NATIVE_BUILD/tools/quellfield-pack
QF7Z=$NATIVE_BUILD/tools/quellfield-7z
STUB=$WINDOWS_BUILD/driver/installer_stub.exe
export WINEPREFIX=${WINEPREFIX:-$WORK/wineprefix}
[ -d "$WINEPREFIX" ] || { mkdir -p "$WORK" && cp -a "$QF_CACHE/wineprefix" "$WINEPREFIX"; }
(wineserver -p && wine cmd /c exit) </dev/null >/dev/null 2>&1 || true
# Xvfb has no window manager: Wine would wait 2 s for one to withdraw every
# window it hides (our progress window) - a cost no desktop has. Unmanaged
# windows are hidden at once.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
# The trivial installer program, at C:\qf_bench\trivial_setup.exe.
mkdir -p "$WINEPREFIX/drive_c/qf_bench"
x86_64-w64-mingw32-g++ -Os -s -municode -mwindows "$ROOT/bench/programs/trivial_setup.cc" \
  -o "$WINEPREFIX/drive_c/qf_bench/trivial_setup.exe"
# The chart needs matplotlib (Debian's python3-matplotlib), for this script only.
if ! /usr/bin/python3 -c 'import matplotlib' 2>/dev/null && [ "$(id -u)" = 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq python3-matplotlib >/dev/null 2>&1 || true
fi

mkdir -p "$WORK" && cd "$WORK"
if [ ! -d P1 ]; then
  mkdir -p P1 P2
  for f in $(ls -S "$WINE_PE" | head -20); do
    cp "$WINE_PE/$f" P1/
    x86_64-w64-mingw32-strip --strip-all -o "P2/$f" "$WINE_PE/$f" 2>/dev/null || cp "$WINE_PE/$f" P2/
  done
fi

# timed NAME PAYLOAD COMMAND...: appends "name payload wall_s maxrss_kib exit".
timed() {
  local name=$1 payload=$2
  shift 2
  local code=0
  /usr/bin/time -o t.tmp -f "%e %M" "$@" >/dev/null 2>&1 || code=$?
  echo "$name $payload $(cat t.tmp | tail -1) $code" >>runs.txt
}

: >runs.txt
[ "${SKIP_PACK:-0}" = 1 ] && [ -s pack.txt ] || : >pack.txt
for P in P1 P2; do
  if [ "${SKIP_PACK:-0}" != 1 ] || [ ! -f ours_$P.exe ]; then
    echo "payload $P $(du -sb $P | cut -f1)" >>pack.txt
    # Packing: one run each.
    /usr/bin/time -o t.tmp -f "%e %M" "$PACK" $P -o ours_$P.exe --stub "$STUB" --threads 2 \
      --directory 'C:\qf_bench\' --run-program trivial_setup.exe >/dev/null 2>&1
    echo "pack ours_default $P $(cat t.tmp) $(stat -c %s ours_$P.exe)" >>pack.txt
    # For size: level 9 in 48 MiB blocks (the dictionary is the block, so
    # levels 7 to 9 differ only with blocks above 16 MiB).
    /usr/bin/time -o t.tmp -f "%e %M" "$PACK" $P -o ours9_$P.exe --stub "$STUB" --threads 2 --level 9 \
      --block-size 48 --directory 'C:\qf_bench\' --run-program trivial_setup.exe >/dev/null 2>&1
    echo "pack ours_level9_blocks48 $P $(cat t.tmp) $(stat -c %s ours9_$P.exe)" >>pack.txt
    cat >nsis_$P.nsi <<EOF
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
OutFile "nsis_$P.exe"
RequestExecutionLevel user
SilentInstall silent
Section
  SetOutPath "\$TEMP\\nsis_bench_$P"
  File "$P/*.*"
  ExecWait '"C:\\qf_bench\\trivial_setup.exe"'
  SetOutPath "\$TEMP"
  RMDir /r "\$TEMP\\nsis_bench_$P"
SectionEnd
EOF
    /usr/bin/time -o t.tmp -f "%e %M" makensis -V1 nsis_$P.nsi >/dev/null 2>&1
    echo "pack makensis $P $(cat t.tmp) $(stat -c %s nsis_$P.exe)" >>pack.txt
    tar -C $P --sort=name -cf $P.tar .
    /usr/bin/time -o t.tmp -f "%e %M" xz -9e -T1 -k -c $P.tar >$P.tar.xz
    echo "pack xz-9e $P $(cat t.tmp) $(stat -c %s $P.tar.xz)" >>pack.txt
    xz -6 -T2 -k -c $P.tar >${P}_mt.tar.xz
    bsdtar --format 7zip --options 7zip:compression=lzma2 -cf a_$P.7z -C $P .
    "$NATIVE_BUILD/bench/make_bench_7z" b_$P.7z 6 4 2 $(ls -d $P/*) >/dev/null
  fi
done

win() { winepath -w "$1" 2>/dev/null; }
ours_install() { wine "$(win "$WORK/ours_$1.exe")" -y; }
nsis_install() { wine "$(win "$WORK/nsis_$1.exe")" /S; }
export -f win ours_install nsis_install
export WORK
for P in P1 P2; do
  # Every installer must work before it is timed.
  ours_install $P >/dev/null 2>&1 || { echo "our installer failed on $P"; exit 1; }
  nsis_install $P >/dev/null 2>&1 || { echo "NSIS installer failed on $P"; exit 1; }
  rm -rf check && "$QF7Z" x b_$P.7z -ocheck >/dev/null && diff -r $P check >/dev/null || { echo "extraction differs on $P"; exit 1; }
  for r in $(seq 1 "$ROUNDS"); do
    timed install_ours $P bash -c "ours_install $P"
    timed install_nsis $P bash -c "nsis_install $P"
    rm -rf o && timed x_ours_multiblock $P "$QF7Z" x b_$P.7z -oo
    rm -rf o && timed x_ours_bsdtar_archive $P "$QF7Z" x a_$P.7z -oo
    rm -rf o && mkdir o && timed x_bsdtar $P bsdtar -xf a_$P.7z -C o
    rm -rf o && timed x_py7zr $P py7zr x a_$P.7z o
    timed xz_T1_raw $P xz -T1 -dc $P.tar.xz
    timed xz_T2 $P xz -T2 -dc ${P}_mt.tar.xz
  done
done
rm -rf o check
wineserver -k 2>/dev/null || true

/usr/bin/python3 - "$RESULTS" "$ROUNDS" "$(cut -d' ' -f1-3 /proc/loadavg)" "$(stat -c %s "$STUB")" <<'PY'
import statistics, sys, collections
out, rounds, load, stub = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
runs = collections.defaultdict(list)
for line in open('runs.txt'):
    name, payload, wall, rss, code = line.split()
    runs[(name, payload)].append((float(wall), int(rss), int(code)))
pack = [l.split() for l in open('pack.txt')]
payload_bytes = {p[1]: int(p[2]) for p in pack if p[0] == 'payload'}
rows = []
L = []
L.append('# Installer and extractor benchmark\n')
L.append('Command (from the repository root): `bench/run_installer_bench.sh %s`; load average at the end: %s.\n' % (rounds, load))
L.append('P1: the 20 largest of Wine\'s x86-64 PE files; P2: the same stripped. Stub: %d bytes (%.0f KiB).\n' % (stub, stub / 1024))
L.append('## Packing (one run each)\n')
L.append('| payload | packer | time s | peak MiB | output bytes | vs xz -9e |')
L.append('|---|---|---|---|---|---|')
xz = {p[2]: int(p[5]) for p in pack if p[0] == 'pack' and p[1] == 'xz-9e'}
for p in pack:
    if p[0] != 'pack':
        continue
    _, name, payload, t, rss, size = p
    L.append('| %s | %s | %.1f | %.0f | %d | %.3f |' % (payload, name, float(t), int(rss) / 1024, int(size), int(size) / xz[payload]))
L.append('\nThe installers\' sizes include the stub; our stub overhead is the stub size above.\n')
L.append('## Installing and extracting (%s interleaved rounds; wall time median, min-max; peak memory)\n' % rounds)
L.append('| payload | command | wall s (median) | min-max | peak MiB | bytes written | failed runs |')
L.append('|---|---|---|---|---|---|---|')
for (name, payload), v in runs.items():
    walls = [w for w, _, _ in v]
    L.append('| %s | %s | %.2f | %.2f-%.2f | %.0f | %d | %d |' % (payload, name, statistics.median(walls), min(walls), max(walls),
             max(r for _, r, _ in v) / 1024, payload_bytes[payload], sum(1 for *_, c in v if c != 0)))
for payload in ('P1', 'P2'):
    a = runs.get(('install_ours', payload)); b = runs.get(('install_nsis', payload))
    if a and b:
        ratios = sorted(x[0] / y[0] for x, y in zip(a, b))
        L.append('\n%s: our installer / NSIS installer, wall time per round: median %.2f (%.2f-%.2f).' % (payload, statistics.median(ratios), ratios[0], ratios[-1]))
    a = runs.get(('x_ours_multiblock', payload)); b = runs.get(('x_bsdtar', payload)); c = runs.get(('x_ours_bsdtar_archive', payload))
    if a and b and c:
        r1 = statistics.median(y[0] / x[0] for x, y in zip(a, b))
        r2 = statistics.median(y[0] / x[0] for x, y in zip(c, b))
        L.append('%s: bsdtar time / our tool time: %.2fx with our multi-block archive, %.2fx on bsdtar\'s own archive.' % (payload, r1, r2))
try:
    import matplotlib
    matplotlib.use('Agg')
    import matplotlib.pyplot as plt
    fig, axes = plt.subplots(1, 2, figsize=(12, 5))
    for ax, payload in zip(axes, ('P1', 'P2')):
        names = [n for (n, p) in runs if p == payload]
        meds = [statistics.median(w for w, _, _ in runs[(n, payload)]) for n in names]
        ax.barh(names, meds, color=['#2a7' if 'ours' in n else '#888' for n in names])
        ax.set_title('%s: wall time, median (s)' % payload)
        ax.invert_yaxis()
    fig.tight_layout()
    fig.savefig(out.replace('.md', '.png'), dpi=80)
    L.append('\n![bar chart](installer_bench.png)\n')
except ImportError:
    L.append('\n(no chart: python3-matplotlib is not installed)\n')
open(out, 'w').write('\n'.join(L) + '\n')
print('\n'.join(L))
PY
