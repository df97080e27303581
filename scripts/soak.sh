#!/usr/bin/env bash
# The long soak: one host session of SOAK_ACTIONS random pilot actions (default 10,000), seeded with
# SOAK_SEED, in the 32-bit run against the deliverable and in the 64-bit run. `make test` runs a
# short one (200 actions). Assumes scripts/build.sh has run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
actions=${SOAK_ACTIONS:-10000}
seed=${SOAK_SEED:-20261212}
status=0
for preset in windows-x86 windows-x64; do
  echo "== soak of $actions actions, seed $seed, $preset"
  (
    export KIV_PRESET=$preset
    . "$top/scripts/wine-env.sh"
    kiv_wine_session
    cd "$top/build/$preset/bin"
    start=$(date +%s)
    KIV_SOAK_ACTIONS=$actions KIV_SOAK_SEED=$seed "$WINE" hard_tests.exe --gtest_filter=Hard.SoakOfRandomPilotActions 2>&1 \
      | tr -d '\r' | grep -E '^soak:|OK \]|FAILED|Failure|Expected|Which is|after action'
    echo "   $(( $(date +%s) - start )) s"
  ) || status=1
done
exit $status
