#!/usr/bin/env bash
# Runs every fuzz target for FUZZ_SECONDS seconds each (default 300). Assumes scripts/build.sh has run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${FUZZ_SECONDS:-300}
for target in coordinates stored_position whole_position; do
  echo "== fuzz_$target for $seconds s"
  mkdir -p "$top/build/native/fuzz/$target"
  "$top/build/native/fuzz_$target" "$top/build/native/fuzz/$target" "$top/tests/fuzz/corpus/$target" \
    -max_total_time="$seconds" -print_final_stats=1 2>&1 | tail -12
done
