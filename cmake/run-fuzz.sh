#!/usr/bin/env bash
# run-fuzz.sh TARGET SEED_DIR SECONDS: runs a libFuzzer target for a bounded
# time on a scratch copy of its seeds. A crash, leak or timeout fails.
set -euo pipefail
target=$1 seeds=$2 seconds=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus"
[ -d "$seeds" ] && cp -r "$seeds/." "$work/corpus/" 2>/dev/null || true
cd "$work"
"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  corpus 2>&1 | grep -E 'stat::number_of_executed_units|ERROR|SUMMARY|Done' || true
exit "${PIPESTATUS[0]}"
