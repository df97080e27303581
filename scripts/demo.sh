#!/usr/bin/env bash
# Runs the 32-bit deliverable in the 32-bit stand-in host: every step of a pilot's session, the dialogs
# with text fields included (their fields are the stand-in host's own controls). Assumes
# scripts/build.sh has run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

# Where this machine cannot run 32-bit x86 code, the whole demo runs in the emulated machine.
read -r where32 why32 < <("$top/scripts/32bit-machine.sh")
echo "32-bit x86 code: $why32"
if [ "$where32" = emulated ]; then
  echo "The demo runs in an emulated machine (qemu's software emulation of an x86-64 PC, scripts/emulated-machine.sh):"
  echo "Wine is about ten times slower there, so the demo takes about a minute (and about four more the"
  echo "first time, while Wine makes its 32-bit prefix there)."
  echo
  exec "$top/scripts/emulated-machine.sh" "$top/scripts/demo.sh"
fi

dll32="$top/build/windows-x86/Kiv_Weather.dll"
echo "The deliverable: $dll32 ($(stat -c %s "$dll32") bytes)"
echo "  imports:"
i686-w64-mingw32-objdump -p "$dll32" | awk '/DLL Name:/ {print "    " $3}'
echo

# One run of vantor.exe from a build tree, in that tree's Wine session, on a fresh host directory:
# the stand-in host's sample flights and the tree's module in its MODULES folder. Its path is named as
# pilots' systems name theirs, with letters beyond ASCII, blanks, brackets, ';' and '&'.
host() {
  local preset=$1
  shift
  local bin="$top/build/$preset/bin" here="$top/build/$preset/demo-host/Jürgen Müller/Spiele (alt)/Café; Weiß & Co/Vantor"
  rm -rf "$top/build/$preset/demo-host"
  mkdir -p "$here/MODULES"
  cp -r "$bin/flights/." "$here/"
  cp "$bin/Kiv_Weather.dll" "$here/MODULES/"
  (
    export KIV_PRESET=$preset
    . "$top/scripts/wine-env.sh"
    kiv_wine_session
    cd "$bin"
    "$WINE" vantor.exe --host "Z:${here//\//\\}" "$@" 2>&1 | tr -d '\r'
  )
}

echo "=== The 32-bit deliverable in the 32-bit stand-in host (Wine's WoW64 mode)"
echo
host windows-x86
