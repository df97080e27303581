#!/usr/bin/env bash
# Runs every test: the Windows tests under Wine against the 32-bit deliverable and against the 64-bit
# build of the same sources, then the native sanitizer tests and fuzz runs. Other arguments go to
# ctest (`scripts/test.sh -R Goto`). Assumes scripts/build.sh has run, or builds each tree itself
# just before its run with --build as the first argument (`make test`).
#
# The 32-bit run goes into the emulated machine (scripts/emulated-machine.sh) where this machine
# cannot run 32-bit x86 code, or where KIV_32BIT=emulated asks for it (scripts/32bit-machine.sh).
# There each test program runs its cases in one process, as a Windows process starts slowly there:
# ctest's arguments then select programs (`-R goto_tests`), and GTEST_FILTER selects cases. That run
# is the longest: it starts at once, its Wine prefix made while the 32-bit tree is built, and the
# other two trees are built beside it in the time it leaves the processors idle, their lines and its
# own (marked "32-bit |") as they come. Their runs come after it: their waits are measured in wall time, and beside the
# emulated machine, which takes both processors for minutes at a time, they would be starved past
# their limits.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

build=0
if [ "${1:-}" = --build ]; then
  build=1
  shift
fi
read -r where32 why32 < <("$top/scripts/32bit-machine.sh")
if [ "$where32" = native ]; then
  title32="32-bit run (natively: $why32)"
else
  title32="32-bit run (in the emulated machine: $why32)"
fi

status=0
echo "== 32-bit run: the deliverable Kiv_Weather.dll in the 32-bit stand-in host (Wine's WoW64 mode)"
echo "32-bit x86 code: $why32; the 32-bit run goes $([ "$where32" = native ] && echo "on this machine" || echo "into the emulated machine")"
mkdir -p "$top/build/windows-x86"
rm -f "$top/build/windows-x86/results.xml"
beside=""
if [ "$where32" = native ]; then
  [ "$build" = 0 ] || "$top/scripts/build.sh" windows-x86
  "$top/scripts/ctest-tree.sh" windows-x86 "$@" || status=1
else
  # The emulated machine starts at once and makes the 32-bit tree's Wine prefix while that tree is
  # built here; its run waits for the build's status (scripts/ctest-tree.sh, KIV_BUILD_STATUS). A
  # session of the module takes seconds there: the allocation sweep fails the first and the last
  # allocation of each site of the module's code; `make soak` fails each in turn.
  status32="$top/build/windows-x86/run.status"
  built32="$top/build/windows-x86/build.status"
  rm -f "$status32" "$built32"
  [ "$build" = 1 ] || echo 0 >"$built32"
  (
    start=$(date +%s)
    code=0
    KIV_BUILD_STATUS="$built32" KIV_ALLOCATION_SWEEP=${KIV_ALLOCATION_SWEEP:-sites} \
    KIV_WHOLE_PROGRAMS=1 KIV_GUEST_ENV="GTEST_FILTER" "$top/scripts/emulated-machine.sh" \
      "$top/scripts/ctest-tree.sh" windows-x86 "$@" || code=1
    echo "32-bit run in the emulated machine: $(($(date +%s) - start)) s, its start and Wine's included"
    echo "$code" >"$status32"
  ) 2>&1 | sed -u 's/^/32-bit | /' &
  beside=$!
  if [ "$build" = 1 ]; then
    if "$top/scripts/build.sh" windows-x86; then
      echo 0 >"$built32"
    else
      echo 1 >"$built32"
      wait "$beside" || true
      exit 1
    fi
  fi
fi

# Beside the emulated machine the builds take the idle scheduling class: they give way at once
# whenever its threads wake (a nice value alone lets a build hold a processor through each of their
# many wake-ups). They take little from it, and get little: while its tests run it leaves the
# processors idle less than a tenth of the time, so these builds mostly end after it.
idle=""
if [ -n "$beside" ]; then
  if chrt --idle 0 true 2>/dev/null; then
    idle="chrt --idle 0"
  else
    idle="nice -n 19"
  fi
fi
built=1
if [ "$build" = 1 ]; then
  $idle "$top/scripts/build.sh" windows-x64 native || built=0
fi

if [ -n "$beside" ]; then
  echo "== waiting for the 32-bit run in the emulated machine"
  wait "$beside" || true
  [ "$(cat "$status32" 2>/dev/null)" = 0 ] || status=1
fi

if [ "$built" = 1 ]; then
  echo "== 64-bit run: the same sources as a 64-bit module in the 64-bit stand-in host"
  "$top/scripts/ctest-tree.sh" windows-x64 "$@" || status=1
  echo "== Native tests under AddressSanitizer and UndefinedBehaviorSanitizer, and fuzz runs"
  "$top/scripts/ctest-tree.sh" native "$@" || status=1
else
  status=1
fi

echo "== Counts"
python3 "$top/scripts/test-summary.py" \
  "$title32" "$top/build/windows-x86/results.xml" \
  "64-bit run" "$top/build/windows-x64/results.xml" \
  "native run" "$top/build/native/results.xml" || status=1
exit $status
