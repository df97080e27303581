#!/usr/bin/env bash
# Tells where 32-bit Windows programs run: prints one line, "native" or "emulated", a blank and why.
#
#   native    this machine's CPU runs 32-bit x86 code, so Wine's WoW64 mode runs 32-bit programs here
#   emulated  it cannot (some virtual machines' CPUs fault on 32-bit code): they run in the emulated
#             machine of scripts/emulated-machine.sh
#
# KIV_32BIT=native or KIV_32BIT=emulated forces either way; inside the emulated machine the answer is
# native. The probe (scripts/runs_32bit_code.c) is
# built here into build/ when it is missing or older than its source; it answers within milliseconds.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
probe="$top/build/runs_32bit_code"
source="$top/scripts/runs_32bit_code.c"
mkdir -p "$top/build"
if [ ! -x "$probe" ] || [ "$source" -nt "$probe" ]; then
  cc -O2 -o "$probe" "$source"
fi
if "$probe" >/dev/null; then
  runs="this machine runs 32-bit x86 code"
  own=native
else
  runs="this machine's CPU cannot run 32-bit x86 code"
  own=emulated
fi
if [ "${KIV_IN_EMULATED_MACHINE:-0}" = 1 ]; then
  echo "native in the emulated machine, whose CPU runs 32-bit x86 code"
  exit 0
fi
case "${KIV_32BIT:-}" in
  "") echo "$own $runs" ;;
  native | emulated) echo "$KIV_32BIT forced with KIV_32BIT=$KIV_32BIT ($runs)" ;;
  *)
    echo "KIV_32BIT must be native or emulated, not '$KIV_32BIT'" >&2
    exit 2
    ;;
esac
