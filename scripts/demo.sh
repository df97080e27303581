#!/usr/bin/env bash
# Runs the 32-bit deliverable in the 32-bit stand-in host for everything that needs no text field,
# then the go-to dialog's steps in the 64-bit build of the same sources. Assumes scripts/build.sh has run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

dll32="$top/build/windows-x86/Kiv_Weather.dll"
echo "The deliverable: $dll32 ($(stat -c %s "$dll32") bytes)"
echo "  imports:"
i686-w64-mingw32-objdump -p "$dll32" | awk '/DLL Name:/ {print "    " $3}'
echo

# One run of vantor.exe from a build tree, in that tree's Wine session.
host() {
  local preset=$1
  shift
  (
    export KIV_PRESET=$preset
    . "$top/scripts/wine-env.sh"
    kiv_wine_session
    cd "$top/build/$preset/bin"
    rm -f Kiv_Weather.cfg   # each session starts without stored positions
    "$WINE" vantor.exe "$@" 2>&1 | tr -d '\r'
  )
}

echo "=== The 32-bit deliverable in the 32-bit stand-in host (Wine's WoW64 mode)"
echo
host windows-x86
echo
echo "=== The go-to dialog, in the 64-bit build of the same sources"
echo "    (Wine's 32-bit edit and combo box controls cannot hold text on this machine)"
echo
host windows-x64 --go-to-only
