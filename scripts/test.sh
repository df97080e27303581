#!/usr/bin/env bash
# Runs every test: the Windows tests under Wine against the 32-bit deliverable and against the 64-bit
# build of the same sources, then the native sanitizer tests and fuzz runs. Other arguments go to
# ctest (`scripts/test.sh -R Goto`). Assumes scripts/build.sh has run, or builds each tree itself
# just before its run with --build as the first argument (`make test`).
#
# The 32-bit run goes into the emulated machine (scripts/emulated-machine.sh) where this machine
# cannot run 32-bit x86 code, or where KIV_32BIT=emulated asks for it (scripts/32bit-machine.sh).
# There each test program runs its cases in one process, as a Windows process starts slowly there:
# ctest's arguments then select programs (`-R goto_tests`), and GTEST_FILTER selects cases. Nothing
# runs beside the emulated machine: on a machine of two processors, a build beside it (even at the idle
# scheduling class) slowed it by more than it saved (its Wine prefix took 500 s beside the 32-bit
# build, 291 s alone), and a test run beside it was starved past its waits' limits. So the 32-bit
# tree is built and run first, then the other two.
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
if [ "$build" = 1 ]; then
  "$top/scripts/build.sh" windows-x86
fi
echo "== 32-bit run: the deliverable Kiv_Weather.dll in the 32-bit stand-in host (Wine's WoW64 mode)"
echo "32-bit x86 code: $why32; the 32-bit run goes $([ "$where32" = native ] && echo "on this machine" || echo "into the emulated machine")"
rm -f "$top/build/windows-x86/results.xml"
if [ "$where32" = native ]; then
  "$top/scripts/ctest-tree.sh" windows-x86 "$@" || status=1
else
  # A session of the module takes seconds there: the allocation sweep fails the first and the last
  # allocation of each site of the module's code; `make soak` fails each in turn.
  start=$(date +%s)
  set +e
  KIV_ALLOCATION_SWEEP=${KIV_ALLOCATION_SWEEP:-sites} \
  KIV_WHOLE_PROGRAMS=1 KIV_GUEST_ENV="GTEST_FILTER" "$top/scripts/emulated-machine.sh" \
    "$top/scripts/ctest-tree.sh" windows-x86 "$@" 2>&1 | sed -u 's/^/32-bit | /'
  [ "${PIPESTATUS[0]}" = 0 ] || status=1
  set -e
  echo "32-bit run in the emulated machine: $(($(date +%s) - start)) s, its start and Wine's included"
fi

others_built=1
if [ "$build" = 1 ] && ! "$top/scripts/build.sh" windows-x64 native; then
  echo "== the other trees could not be built; their runs are left out"
  status=1
  others_built=0
fi
if [ "$others_built" = 1 ]; then
  echo "== 64-bit run: the same sources as a 64-bit module in the 64-bit stand-in host"
  "$top/scripts/ctest-tree.sh" windows-x64 "$@" || status=1
  echo "== Native tests under AddressSanitizer and UndefinedBehaviorSanitizer, and fuzz runs"
  "$top/scripts/ctest-tree.sh" native "$@" || status=1
fi

echo "== Counts"
python3 "$top/scripts/test-summary.py" \
  "$title32" "$top/build/windows-x86/results.xml" \
  "64-bit run" "$top/build/windows-x64/results.xml" \
  "native run" "$top/build/native/results.xml" || status=1
exit $status
