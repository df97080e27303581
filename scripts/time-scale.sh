#!/usr/bin/env bash
# Prints how many times slower than a usual machine of ours this one runs: a whole number, at least 1.
# The tests stretch their waits measured in wall time by it (KIV_TIME_SCALE), so that a slow CPU (an
# emulated machine, about 10) makes them slower, not failing. The measure is a fixed loop of the
# shell's own, which takes 0.18 to 0.2 s on a usual machine, the best of three.
set -euo pipefail
usual_ms=200
best=""
for _ in 1 2 3; do
  start=$(date +%s%N)
  for ((i = 0; i < 100000; i++)); do :; done
  ms=$((($(date +%s%N) - start) / 1000000))
  if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
done
scale=$(((best + usual_ms - 1) / usual_ms))
[ "$scale" -ge 1 ] || scale=1
echo "$scale"
