#!/usr/bin/env bash
# A longer fuzzing campaign than the test command's few seconds per target:
# every libFuzzer target of a fuzz build runs until it has executed RUNS
# inputs or SECONDS have passed, each on a scratch copy of its committed
# seeds (the corpus grows during the run; the committed seeds are not
# touched). Prints one Markdown row per target: executions, seconds,
# coverage at the end, and whether it found anything (a crash, leak or
# timeout fails the target and keeps the input in the scratch folder).
# Usage: bench/run_fuzz_campaign.sh [RUNS] [SECONDS]
#   env: FUZZ_BUILD (default build/fuzz), TARGETS (names without fuzz_,
#   default all), FUZZ_FLAGS (more libFuzzer flags, e.g. -max_len=640).
#   Two campaigns with different TARGETS can share 2 cores.
set -uo pipefail
RUNS=${1:-10000000}
SECONDS_EACH=${2:-300}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
# Absolute, because each target runs from its scratch folder.
FUZZ_BUILD=$(cd "${FUZZ_BUILD:-$ROOT/build/fuzz}" && pwd) || exit 1
echo "| target | executions | seconds | coverage (cov) | findings |"
echo "|---|---:|---:|---:|---|"
for target in "$FUZZ_BUILD"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  [ -z "${TARGETS:-}" ] || [[ " $TARGETS " == *" ${name#fuzz_} "* ]] || continue
  work=$(mktemp -d)
  mkdir -p "$work/corpus"
  cp -r "$ROOT/fuzz/corpus/${name#fuzz_}/." "$work/corpus/" 2>/dev/null || true
  start=$(date +%s)
  (cd "$work" && "$target" -runs="$RUNS" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 ${FUZZ_FLAGS:-} corpus >log.txt 2>&1)
  code=$?
  took=$(( $(date +%s) - start ))
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/log.txt" | grep -o '[0-9]*$')
  cov=$(grep -o 'cov: [0-9]*' "$work/log.txt" | tail -1 | grep -o '[0-9]*')
  if [ "$code" = 0 ]; then finding=none; rm -rf "$work"; else finding="exit $code, see $work"; fi
  echo "| $name | ${execs:-?} | $took | ${cov:-?} | $finding |"
done
