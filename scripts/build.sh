#!/usr/bin/env bash
# Builds the three trees: the 32-bit deliverable, the 64-bit module with stand-in host and tests, and
# the native sanitizer build of the platform-free code. One after the other: the machine is small.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
jobs=$(nproc)
for preset in windows-x86 windows-x64 native; do
  if [ ! -f "build/$preset/CMakeCache.txt" ]; then
    cmake --preset "$preset" >/dev/null
  fi
  log="build/$preset/build.log"
  if ! cmake --build --preset "$preset" -j "$jobs" >"$log" 2>&1; then
    cat "$log"
    echo "build of $preset failed" >&2
    exit 1
  fi
  grep -E 'warning' "$log" || true
done
