#!/usr/bin/env bash
# Measures the LZMA/LZMA2 coders against liblzma and xz on >= 100 MiB of real
# x86-64 code (Wine's PE files), with public tools only:
#   bench/run_lzma_bench.sh BENCH_BINARY DATA_DIR [RUNS]
# Prepares the payload and streams once (a few minutes), then runs each pair
# of commands alternately RUNS times (after one warm-up each) under
# /usr/bin/time and prints median wall and CPU (user + system) seconds, the
# median ratios A/B and peak resident memory. The machine is shared: quote
# medians and ratios; for single-threaded pairs the CPU ratio is the one that
# other load disturbs least, for threaded ones only wall time says anything.
set -euo pipefail
bench=$1 data=$2 runs=${3:-5}
mkdir -p "$data"
[ -f "$data/lzma2_blocks.raw" ] || "$bench" prepare "$data"
[ -f "$data/lzma2_blocks16.raw" ] || "$bench" blocks "$data" 16
block16=$(( ($(stat -c %s "$data/payload.bin") + 15) / 16 ))
[ -f "$data/payload.xz" ] || xz -T2 -6 --block-size=12MiB -k -c "$data/payload.bin" >"$data/payload.xz"
[ -f "$data/payload16.xz" ] || xz -T2 -6 --block-size=$block16 -k -c "$data/payload.bin" >"$data/payload16.xz"

measure() {  # measure NAME "COMMAND A" "COMMAND B"
  local name=$1 a=$2 b=$3 out
  out=$(mktemp)
  sh -c "$a" >/dev/null 2>&1; sh -c "$b" >/dev/null 2>&1
  for _ in $(seq "$runs"); do
    /usr/bin/time -f "A %e %M %U %S" sh -c "$a >/dev/null" 2>>"$out"
    /usr/bin/time -f "B %e %M %U %S" sh -c "$b >/dev/null" 2>>"$out"
  done
  python3 - "$name" "$a" "$b" "$out" <<'PY'
import statistics, sys
name, a, b, path = sys.argv[1:]
rows = [l.split() for l in open(path) if l[:2] in ("A ", "B ")]
ta = [float(r[1]) for r in rows if r[0] == "A"]; tb = [float(r[1]) for r in rows if r[0] == "B"]
ma = max(int(r[2]) for r in rows if r[0] == "A"); mb = max(int(r[2]) for r in rows if r[0] == "B")
ca = [float(r[3]) + float(r[4]) for r in rows if r[0] == "A"]; cb = [float(r[3]) + float(r[4]) for r in rows if r[0] == "B"]
ratios = [x / y for x, y in zip(ta, tb)]
cratios = [x / y for x, y in zip(ca, cb)]
med = statistics.median
print(f"## {name}\nA: {a}\nB: {b}")
print(f"A wall s median {med(ta):.3f} (min {min(ta):.3f} max {max(ta):.3f}), cpu s median {med(ca):.3f}, peak {ma/1024:.1f} MiB")
print(f"B wall s median {med(tb):.3f} (min {min(tb):.3f} max {max(tb):.3f}), cpu s median {med(cb):.3f}, peak {mb/1024:.1f} MiB")
print(f"A/B wall median {med(ratios):.4f} (min {min(ratios):.4f} max {max(ratios):.4f}); B/A wall {1/med(ratios):.3f}")
print(f"A/B cpu median {med(cratios):.4f} (min {min(cratios):.4f} max {max(cratios):.4f})\n")
PY
  rm -f "$out"
}

echo "# $(date -u +%F) $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
measure "LZMA: CLzmaDecoder vs liblzma raw decoder" "$bench coder1 $data" "$bench raw1 $data"
measure "LZMA2 one thread: CLzma2Decoder vs liblzma raw decoder" "$bench coder2 $data lzma2.raw 1" "$bench raw2 $data"
measure "LZMA2 16 blocks: 2 threads vs 1 thread" "$bench coder2 $data lzma2_blocks16.raw 2" "$bench coder2 $data lzma2_blocks16.raw 1"
measure "xz 16 blocks: -T2 vs -T1" "xz -T2 -d -c -k $data/payload16.xz" "xz -T1 -d -c -k $data/payload16.xz"
measure "LZMA2 9 blocks: 2 threads vs 1 thread" "$bench coder2 $data lzma2_blocks.raw 2" "$bench coder2 $data lzma2_blocks.raw 1"
measure "xz 9 blocks: -T2 vs -T1" "xz -T2 -d -c -k $data/payload.xz" "xz -T1 -d -c -k $data/payload.xz"
measure "LZMA2 16 blocks, 2 threads, 160 MiB budget vs 2 GiB" "$bench coder2 $data lzma2_blocks16.raw 2 160" "$bench coder2 $data lzma2_blocks16.raw 2"
