#!/usr/bin/env bash
# Builds the three trees one after the other (the machine is small): the 32-bit deliverable with its
# stand-in host and tests, the same sources as a 64-bit module with its stand-in host and tests, and
# the native sanitizer build of the platform-free code. Arguments name the trees to build, in order
# (`scripts/build.sh windows-x64 native`); none, all three.
#
# The compilers' output goes to each tree's build.log; while a tree builds, a line every 30 s says how
# far it is (ninja's count of steps).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
. scripts/progress.sh
jobs=$(nproc)
mkdir -p build
# ninja's last step in the log being written: "[120/186] Building CXX object ... goto_test.cpp.obj"
# is said as "[120/186] goto_test.cpp.obj".
build_note() { grep -aE '^\[[0-9]+/[0-9]+\] ' "$log" 2>/dev/null | tail -n 1 | sed -E 's|^(\[[0-9]+/[0-9]+\]).* ([^ ]+)$|\1 \2|; s| [^ ]*/| |' || true; }
[ $# -gt 0 ] || set -- windows-x86 windows-x64 native
for preset in "$@"; do
  # Configured each time, so that a tree made before a change of the presets takes it up.
  echo "build: $preset"
  log="build/$preset.configure.log"
  rm -f "$log"
  if ! kiv_progress --log "$log" "configuring $preset" cmake --preset "$preset"; then
    cat "$log"
    echo "configuring $preset failed" >&2
    exit 1
  fi
  log="build/$preset/build.log"
  rm -f "$log"
  start=$SECONDS
  if ! KIV_PROGRESS_NOTE=build_note kiv_progress --log "$log" "building $preset" cmake --build --preset "$preset" -j "$jobs"; then
    cat "$log"
    echo "build of $preset failed" >&2
    exit 1
  fi
  grep -E 'warning' "$log" || true
  steps=$(grep -aoE '^\[[0-9]+/[0-9]+\]' "$log" | tail -n 1 || true)
  echo "build: $preset built ($((SECONDS - start)) s${steps:+, $steps steps})"
done
