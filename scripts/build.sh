#!/usr/bin/env bash
# Builds the three trees one after the other (the machine is small): the 32-bit deliverable with its
# stand-in host and tests, the same sources as a 64-bit module with its stand-in host and tests, and
# the native sanitizer build of the platform-free code.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
jobs=$(nproc)
mkdir -p build
for preset in windows-x86 windows-x64 native; do
  # Configured each time, so that a tree made before a change of the presets takes it up.
  log="build/$preset.configure.log"
  if ! cmake --preset "$preset" >"$log" 2>&1; then
    cat "$log"
    echo "configuring $preset failed" >&2
    exit 1
  fi
  log="build/$preset/build.log"
  if ! cmake --build --preset "$preset" -j "$jobs" >"$log" 2>&1; then
    cat "$log"
    echo "build of $preset failed" >&2
    exit 1
  fi
  grep -E 'warning' "$log" || true
done
