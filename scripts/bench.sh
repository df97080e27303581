#!/usr/bin/env bash
# Runs every benchmark in one run and writes docs/performance.md: the benchmarks that need no text field
# in both trees (against the 32-bit deliverable and the 64-bit build), the two that type into text
# fields in the 64-bit tree, where the fields are Wine's own. Assumes scripts/build.sh has run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out="$top/build/bench"
rm -rf "$out"
mkdir -p "$out"
# An emulated CPU measures nothing useful: where 32-bit code runs only in the emulated machine, the
# benchmarks of the 32-bit deliverable are skipped, and the page says why.
read -r where32 why32 < <("$top/scripts/32bit-machine.sh")
echo "32-bit x86 code: $why32"
presets="windows-x86 windows-x64"
if [ "$where32" != native ]; then
  echo "skipped: the benchmarks of the 32-bit deliverable, which would run in the emulated machine, whose CPU measures nothing useful"
  echo "$why32" >"$out/windows-x86.skipped"
  presets=windows-x64
fi
for preset in $presets; do
  if [ "$preset" = windows-x86 ]; then benches="tick_bench flight_bench about_bench"
  else benches="tick_bench flight_bench about_bench goto_bench cockpit_bench"; fi
  (
    export KIV_PRESET=$preset
    . "$top/scripts/wine-env.sh"
    kiv_wine_session
    cd "$top/build/$preset/bin"
    for b in $benches; do
      echo "== $b ($preset)"
      "$WINE" "$b.exe" 2>&1 | tr -d '\r' | tee "$out/$b.$preset.txt"
    done
  )
done
python3 "$top/scripts/performance.py" "$out" "$top/build/windows-x86/Kiv_Weather.dll" "$top/docs/performance.md"
echo "wrote docs/performance.md"
