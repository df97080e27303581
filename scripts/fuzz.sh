#!/usr/bin/env bash
# Runs every fuzz target for FUZZ_SECONDS seconds each (default 300). Assumes scripts/build.sh has run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# With FUZZ_RUNS set, every target runs that many executions instead (`make fuzz-long`: ten million).
seconds=${FUZZ_SECONDS:-300}
runs=${FUZZ_RUNS:-}
for target in coordinates stored_position whole_position numbers; do
  mkdir -p "$top/build/native/fuzz/$target"
  if [ -n "$runs" ]; then
    echo "== fuzz_$target for $runs executions"
    limit=(-runs="$runs")
  else
    echo "== fuzz_$target for $seconds s"
    limit=(-max_total_time="$seconds")
  fi
  start=$(date +%s)
  "$top/build/native/fuzz_$target" "$top/build/native/fuzz/$target" "$top/tests/fuzz/corpus/$target" \
    "${limit[@]}" -print_final_stats=1 2>&1 | grep -E '^stat::|^#[0-9]+ *DONE|ERROR|SUMMARY' | tail -12
  echo "   $(( $(date +%s) - start )) s"
done
