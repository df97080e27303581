#!/usr/bin/env bash
# Shows the 32-bit deliverable, then runs the 64-bit build of the same sources in the stand-in host.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
export KIV_WINE_ROOT="$top/build/windows-x64"
. "$top/scripts/wine-env.sh"

dll32="$top/build/windows-x86/Kiv_Weather.dll"
echo "The deliverable: $dll32 ($(stat -c %s "$dll32") bytes)"
echo "  imports:"
i686-w64-mingw32-objdump -p "$dll32" | awk '/DLL Name:/ {print "    " $3}'
echo "  (32-bit code cannot run on this machine; the 64-bit build of the same sources runs below)"
echo

kiv_wine_session
cd "$top/build/windows-x64/bin"
rm -f Kiv_Weather.cfg   # each session starts without stored positions
"$WINE" vantor.exe 2>&1 | tr -d '\r'
