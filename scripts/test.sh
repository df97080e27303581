#!/usr/bin/env bash
# Runs every test: the Windows tests under Wine against the 32-bit deliverable and against the 64-bit
# build of the same sources, then the native sanitizer tests and fuzz runs. Arguments go to ctest
# (`scripts/test.sh -R Goto`). Assumes scripts/build.sh has run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

# One ctest run of a tree, with its own Wine session when it is a Windows tree.
run() {
  local preset=$1 title=$2
  shift 2
  echo "== $title"
  rm -f "$top/build/$preset/results.xml"
  (
    if [ "$preset" != native ]; then
      export KIV_PRESET=$preset
      . "$top/scripts/wine-env.sh"
      kiv_wine_session
    fi
    ctest --test-dir "$top/build/$preset" --output-on-failure -j 2 --output-junit "$top/build/$preset/results.xml" "$@"
  )
}

status=0
run windows-x86 "32-bit run: the deliverable Kiv_Weather.dll in the 32-bit stand-in host (Wine's WoW64 mode)" "$@" || status=1
run windows-x64 "64-bit run: the same sources as a 64-bit module in the 64-bit stand-in host" "$@" || status=1
run native "Native tests under AddressSanitizer and UndefinedBehaviorSanitizer, and fuzz runs" "$@" || status=1

echo "== Counts"
python3 "$top/scripts/test-summary.py" \
  "32-bit run" "$top/build/windows-x86/results.xml" \
  "64-bit run" "$top/build/windows-x64/results.xml" \
  "native run" "$top/build/native/results.xml" || status=1
exit $status
