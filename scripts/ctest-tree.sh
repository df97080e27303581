#!/usr/bin/env bash
# One ctest run of a build tree, with a Wine session of its own when it is a Windows tree:
#
#   scripts/ctest-tree.sh PRESET [CTEST-ARGUMENT...]
#
# Writes build/PRESET/results.xml (JUnit, one test case per case) and ends with ctest's status.
# scripts/test.sh runs it on this machine, or in the emulated machine for the 32-bit tree.
#
# KIV_WHOLE_PROGRAMS=1 runs each Windows test program's cases in one process (see
# cmake/windows-tests.cmake); their results then come from the programs' own reports.
# KIV_TIME_SCALE, how many times slower than usual this run is, stretches the tests' waits measured
# in wall time; unset, it is measured here.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
preset=$1
shift
tree="$top/build/$preset"
results="$tree/results.xml"
rm -f "$results"

if [ -z "${KIV_TIME_SCALE:-}" ]; then
  KIV_TIME_SCALE=$("$top/scripts/time-scale.sh")
fi
export KIV_TIME_SCALE

if [ "$preset" != native ]; then
  export KIV_PRESET=$preset
  . "$top/scripts/wine-env.sh"
  kiv_wine_session
fi

whole=0
if [ "${KIV_WHOLE_PROGRAMS:-0}" = 1 ] && [ "$preset" != native ]; then
  whole=1
  rm -rf "$tree/bin/whole-programs"
fi

# In the emulated machine the tests' host directories (bin/runs) are in the guest's memory: the
# checkout reaches the guest through a share that is slow at the many small files the tests write
# (it halves the time of the flight tests). Those of the tests that failed are copied back at the end.
runs="$tree/bin/runs"
in_memory=0
if [ "${KIV_IN_EMULATED_MACHINE:-0}" = 1 ] && [ "$preset" != native ]; then
  mkdir -p "$runs"
  mount -t tmpfs -o size=4G tmpfs "$runs"
  in_memory=1
fi

status=0
ctest --test-dir "$tree" --output-on-failure -j 2 --output-junit "$results" "$@" || status=$?
if [ "$whole" = 1 ] && [ -f "$results" ]; then
  python3 "$top/scripts/whole-program-results.py" "$results" "$tree/bin/whole-programs" || status=1
fi

if [ "$in_memory" = 1 ]; then
  kiv_wine_stop
  kept=$(mktemp -d)
  if [ -f "$results" ]; then
    python3 - "$results" <<'PY' | while IFS= read -r name; do [ -d "$runs/$name" ] && cp -a "$runs/$name" "$kept/"; done
import re, sys, xml.etree.ElementTree as ET
for case in ET.parse(sys.argv[1]).getroot().iter("testcase"):
    if case.get("status") == "fail":
        print(re.sub(r"[/\\:]", "_", case.get("name")))
PY
  fi
  umount "$runs"
  rm -rf "$runs"
  mkdir -p "$runs"
  cp -a "$kept/." "$runs/"
  rm -rf "$kept"
fi
exit $status
