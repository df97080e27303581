#!/usr/bin/env bash
# The long soak: one host session of SOAK_ACTIONS random pilot actions (default 10,000), seeded with
# SOAK_SEED, in the 32-bit run against the deliverable and in the 64-bit run (or in the trees given:
# `scripts/soak.sh windows-x64`), and the allocation sweep failing each allocation of its session in
# turn. `make test` runs a short soak (200 actions), and in the emulated machine a sweep of the first
# and the last allocation of each site. Assumes scripts/build.sh has run. Where this machine cannot
# run 32-bit x86 code, the 32-bit soak runs in the emulated machine, about ten times slower.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
export KIV_SOAK_ACTIONS=${SOAK_ACTIONS:-${KIV_SOAK_ACTIONS:-10000}}
export KIV_SOAK_SEED=${SOAK_SEED:-${KIV_SOAK_SEED:-20261212}}
export KIV_CASE_TIME_LIMIT=0   # the soak is long by design: no time limit of a test case
export KIV_ALLOCATION_SWEEP=each
[ $# -gt 0 ] || set -- windows-x86 windows-x64
status=0
for preset in "$@"; do
  echo "== soak of $KIV_SOAK_ACTIONS actions, seed $KIV_SOAK_SEED, $preset"
  if [ "$preset" = windows-x86 ]; then
    read -r where32 why32 < <("$top/scripts/32bit-machine.sh")
    if [ "$where32" = emulated ]; then
      echo "32-bit x86 code: $why32; this soak runs in the emulated machine"
      "$top/scripts/emulated-machine.sh" "$top/scripts/soak.sh" windows-x86 || status=1
      continue
    fi
  fi
  (
    export KIV_PRESET=$preset
    . "$top/scripts/wine-env.sh"
    kiv_wine_session
    cd "$top/build/$preset/bin"
    start=$(date +%s)
    "$WINE" hard_tests.exe --gtest_filter=Hard.SoakOfRandomPilotActions:Hard.EveryAllocationFailsInTurnAndNothingIsLost 2>&1 \
      | tr -d '\r' | grep -E '^soak:|^the session makes|OK \]|FAILED|Failure|Expected|Which is|after action|failing'
    echo "   $(( $(date +%s) - start )) s"
  ) || status=1
done
exit $status
