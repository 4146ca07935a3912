#!/usr/bin/env bash
# Extraction speed of the archive tool against bsdtar on the 20 largest of
# Wine's PE files (about 172.6 MB):
#   A1: quellfield-7z x on (a), an LZMA2 archive written by bsdtar
#   A2: quellfield-7z x on (b), our writer's multi-block LZMA2 with x86 filter
#   B : bsdtar -xf on (a)
# Pairs run interleaved (A B A B ...) after one warm-up, timed per process by
# /usr/bin/time; medians and per-pair ratios are printed. Peak memory of the
# single-threaded tool (taskset -c 0) is measured separately.
# Extraction goes to a tmpfs folder for all commands; the archives are made
# once and kept (delete $WORK to remake them).
# Usage: bench/run_archive_tool_bench.sh [ROUNDS]   (env: WORK, BUILD)
set -euo pipefail
ROUNDS=${1:-7}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build/native}
WORK=${WORK:-/dev/shm/qf_archive_tool_bench}
WINE_PE=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
QF7Z=$BUILD/tools/quellfield-7z

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DQF_CACHE_DIR="${QF_CACHE:?set QF_CACHE}" \
  -DCMAKE_BUILD_TYPE=Release -DQF_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD" -j2 --target quellfield-7z make_bench_7z >/dev/null

mkdir -p "$WORK" && cd "$WORK"
{ ls -S "$WINE_PE" || true; } | head -20 > files.txt
if [ ! -f a_bsdtar_lzma2.7z ]; then
  bsdtar --format 7zip --options 7zip:compression=lzma2 -cf a_bsdtar_lzma2.7z -C "$WINE_PE" $(cat files.txt)
fi
if [ ! -f b_ours_x86_lzma2_mb.7z ]; then
  # level 6 (bsdtar's default preset), 4 MiB blocks, 2 encoder threads
  "$BUILD/bench/make_bench_7z" b_ours_x86_lzma2_mb.7z 6 4 2 $(sed "s|^|$WINE_PE/|" files.txt)
fi
ls -l a_bsdtar_lzma2.7z b_ours_x86_lzma2_mb.7z

# Every extraction must give the payload exactly.
for archive in a_bsdtar_lzma2 b_ours_x86_lzma2_mb; do
  rm -rf check && "$QF7Z" x $archive.7z -ocheck >/dev/null
  while read -r f; do cmp -s "$WINE_PE/$f" "check/$f" || { echo "MISMATCH $archive $f"; exit 1; }; done < files.txt
done
rm -rf check

ours_a() { rm -rf out_qa && "$QF7Z" x a_bsdtar_lzma2.7z -oout_qa >/dev/null; }
ours_b() { rm -rf out_qb && "$QF7Z" x b_ours_x86_lzma2_mb.7z -oout_qb >/dev/null; }
theirs() { rm -rf out_bt && mkdir out_bt && bsdtar -xf a_bsdtar_lzma2.7z -C out_bt; }
export -f ours_a ours_b theirs; export QF7Z

# One timed run: appends "name round user sys wall maxrss_kib".
timed() {
  /usr/bin/time -o t.tmp -f "%U %S %e %M" bash -c "$1"
  echo "$1 $2 $(cat t.tmp)" >> runs.txt
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
: > runs.txt
for pair in "ours_a theirs" "ours_b theirs"; do
  set -- $pair
  bash -c "$1"; bash -c "$2"  # warm-up
  for r in $(seq 1 "$ROUNDS"); do timed "$1" "$r"; timed "$2" "$r"; done
  echo "== $1 vs $2 (medians of $ROUNDS interleaved pairs; cpu = user + sys)"
  python3 - "$1" "$2" <<'PY'
import statistics as st, sys
a, b = sys.argv[1], sys.argv[2]
rows = [l.split() for l in open("runs.txt")]
def runs(n): return {int(r[1]): [float(x) for x in r[2:]] for r in rows if r[0] == n}
A, B = runs(a), runs(b)
for name, R in ((a, A), (b, B)):
    cols = list(zip(*R.values()))
    cpu = [u + s for u, s in zip(cols[0], cols[1])]
    print(f"{name:7} user {st.median(cols[0]):.3f}  cpu {st.median(cpu):.3f}  wall {st.median(cols[2]):.3f} "
          f"(min {min(cols[2]):.3f} max {max(cols[2]):.3f})  peak {st.median(cols[3])/1024:.1f} MiB")
pairs = [k for k in A if k in B]
wall = [A[k][2] / B[k][2] for k in pairs]
cpu = [(A[k][0] + A[k][1]) / (B[k][0] + B[k][1]) for k in pairs]
print(f"ratio {a}/{b}: wall median {st.median(wall):.3f} (min {min(wall):.3f} max {max(wall):.3f}), "
      f"cpu median {st.median(cpu):.3f}; speed-up of {a} = {1/st.median(wall):.2f}x")
PY
done

echo "== single-threaded peak memory (taskset -c 0, /usr/bin/time -v)"
for archive in a_bsdtar_lzma2 b_ours_x86_lzma2_mb; do
  rm -rf out_st
  echo "$archive: $(/usr/bin/time -v taskset -c 0 "$QF7Z" x $archive.7z -oout_st 2>&1 >/dev/null |
    grep -E 'Maximum resident' | sed 's/^\s*//')"
done
rm -rf out_qa out_qb out_bt out_st t.tmp
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
