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
  cmake --build --preset "$preset" -j "$jobs" -- --quiet 2>&1 | grep -v '^ninja: no work to do' || true
  test "${PIPESTATUS[0]}" -eq 0
done
