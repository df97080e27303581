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
# in wall time; unset, it is measured here. KIV_TREE names another tree folder than build/PRESET.
#
# Never silent for long: ctest's line for each test as it ends, in a run of whole programs a line
# for each case as it ends (the programs write them into the tree's progress.log), and a line
# whenever nothing else came for 30 s. Programs that Wine had to start twice (scripts/wine-run) are
# listed in the tree's restarts.log, which the summary reads beside results.xml.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/scripts/progress.sh"
preset=$1
shift
tree="${KIV_TREE:-$top/build/$preset}"
results="$tree/results.xml"
rm -f "$results"
export KIV_RESTART_LOG="$tree/restarts.log"
rm -f "$KIV_RESTART_LOG"

if [ -z "${KIV_TIME_SCALE:-}" ]; then
  KIV_TIME_SCALE=$("$top/scripts/time-scale.sh")
fi
export KIV_TIME_SCALE

# scripts/wine-run's files for this run, gone with it (and Wine's session with it).
KIV_WINE_RUN_FILES=$(mktemp -d "${TMPDIR:-/tmp}/kiv-wine-run-files.XXXXXX")
export KIV_WINE_RUN_FILES
trap 'rm -rf "$KIV_WINE_RUN_FILES"' EXIT

# A Windows tree's lanes (scripts/wine-env.sh): the tree's own session and one more for each further
# "desktops" of the tree's resource file (cmake/windows-tests.cmake), each started here and stopped
# at the end. Two tests run at a time, and in a Windows tree one more than its lanes: a test in each
# lane and one that shows no window beside them.
lanes=1
jobs=2
kiv_lanes() {
  local lane
  for ((lane = 1; lane < lanes; lane++)); do
    (unset KIV_WINE_ROOT; export KIV_LANE=$lane; . "$top/scripts/wine-env.sh"; "$@") || return 1
  done
}
if [ "$preset" != native ]; then
  export KIV_PRESET=$preset
  KIV_LANE=0
  . "$top/scripts/wine-env.sh"
  if [ -f "$tree/desktops.json" ]; then
    lanes=$(grep -o '"id"' "$tree/desktops.json" | wc -l)
  fi
  jobs=$((lanes + 1))
  trap 'kiv_lanes kiv_wine_stop; kiv_wine_stop; rm -rf "$KIV_WINE_RUN_FILES"' EXIT
  # The lanes' prefixes are made from the tree's; then the lanes' sessions start side by side, each a
  # chain of Wine processes that keeps one processor busy (in the emulated machine 20 s each).
  kiv_wine_prefix || exit 1
  kiv_wine_start &
  first=$!
  kiv_lanes kiv_wine_start &
  others=$!
  started=0
  wait "$first" || started=1
  wait "$others" || started=1
  [ "$started" = 0 ] || exit 1
fi

# A run of whole programs: each program writes its cases' report into bin/whole-programs, merged into
# results.xml at the end. Only the Windows trees' programs are built so (the native tree's cases are
# ctest's tests already, and merging its results changes nothing), but any tree's reports are merged.
whole=0
if [ "${KIV_WHOLE_PROGRAMS:-0}" = 1 ]; then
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

# The test programs' cases are found (gtest's discovery, one Wine process per program) before the
# run, so that this step too says how far it is.
if [ "$whole" = 0 ] && [ "$preset" != native ]; then
  rm -f "$tree/discovery.log"
  echo "$preset: finding the cases of each test program"
  kiv_progress --log "$tree/discovery.log" "finding the cases of the $preset test programs" ctest --test-dir "$tree" -N \
    || { cat "$tree/discovery.log"; exit 1; }
fi

progress="$tree/progress.log"
: >"$progress"
if [ "$whole" = 1 ]; then
  export KIV_PROGRESS_FILE="Z:${progress//\//\\}"
fi
set +e
(
  # What the programs say of their cases, as it is written.
  tailer=""
  if [ "$whole" = 1 ]; then
    tail -n +1 -F --pid=$$ "$progress" 2>/dev/null &
    tailer=$!
  fi
  code=0
  ctest --test-dir "$tree" --output-on-failure -j "$jobs" --output-junit "$results" "$@" </dev/null 2>&1 || code=$?
  if [ -n "$tailer" ]; then
    sleep 1
    kill "$tailer" 2>/dev/null || true
  fi
  exit "$code"
) | kiv_watch "$preset tests"
status=${PIPESTATUS[0]}
set -e
# Results that cannot be merged turn the run red here, whatever ctest said, not only in the summary.
if [ "$whole" = 1 ] && [ -f "$results" ]; then
  python3 "$top/scripts/whole-program-results.py" "$results" "$tree/bin/whole-programs" || status=1
fi

if [ "$in_memory" = 1 ]; then
  kiv_lanes kiv_wine_stop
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
