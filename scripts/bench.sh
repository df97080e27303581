#!/usr/bin/env bash
# Runs the measurements under Wine. Assumes scripts/build.sh has run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
export KIV_PRESET=windows-x64
. "$top/scripts/wine-env.sh"
kiv_wine_session
cd "$top/build/windows-x64/bin"
for b in tick_bench goto_bench flight_bench cockpit_bench about_bench; do
  echo "== $b"
  "$WINE" "$b.exe" 2>&1 | tr -d '\r'
done
