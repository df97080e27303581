#!/usr/bin/env bash
# Runs every test: the 64-bit module in the stand-in host under Wine, the checks of the 32-bit
# deliverable, and the native sanitizer tests. Assumes scripts/build.sh has run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
export KIV_WINE_ROOT="$top/build/windows-x64"
. "$top/scripts/wine-env.sh"

kiv_wine_session

status=0
echo "== Windows tests under Wine (64-bit module, stand-in host) and the 32-bit deliverable"
ctest --test-dir "$top/build/windows-x64" --output-on-failure -j 2 "$@" || status=1
echo "== Native tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ctest --test-dir "$top/build/native" --output-on-failure -j 2 "$@" || status=1
exit $status
