#!/usr/bin/env bash
# Measures how reliably Wine starts programs here: starts a test program of a tree COUNT times, two at
# a time as ctest does, in the tree's Wine session, and counts the starts that did not reach the
# program (it lists its cases; a start that failed says nothing of them). Each failure's output is
# kept in build/<tree>/wine-starts/.
#
#   scripts/wine-starts.sh TREE [COUNT]    (TREE: windows-x86 or windows-x64; COUNT default 2000)
#
# WINEDEBUG=err+all shows Wine's own error lines in the kept outputs. Assumes scripts/build.sh has run.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
export KIV_PRESET=${1:?usage: $0 TREE [COUNT]}
count=${2:-2000}
count=$(((count + 1) / 2 * 2))   # two at a time
debug=${WINEDEBUG:--all}
. "$top/scripts/wine-env.sh"
kiv_wine_session
export WINEDEBUG=$debug
out="$top/build/$KIV_PRESET/wine-starts"
rm -rf "$out"
mkdir -p "$out"
cd "$top/build/$KIV_PRESET/bin" || exit 1
failed=0
start=$SECONDS
# start N: one start, its output into $out/N.
one() { "$WINE" frame_tests.exe --gtest_list_tests >"$out/$1" 2>&1 </dev/null; }
for ((i = 0; i < count; i += 2)); do
  one "$i" &
  a=$!
  one $((i + 1)) &
  b=$!
  wait "$a"
  sa=$?
  wait "$b"
  sb=$?
  for n in "$i:$sa" "$((i + 1)):$sb"; do
    k=${n%%:*}
    if [ "${n#*:}" != 0 ] || ! grep -q '^Frame\.' "$out/$k"; then
      failed=$((failed + 1))
      echo "start $k failed (status ${n#*:}): $(tr -d '\r' <"$out/$k" | grep -v '^\s*$' | head -n 2 | tr '\n' ' ')"
    else
      rm -f "$out/$k"
    fi
  done
  if [ $(((i + 2) % 1000)) = 0 ]; then
    echo "  ... $((i + 2)) starts, $failed failed ($((SECONDS - start)) s)"
  fi
done
echo "$KIV_PRESET: $count starts, $failed failed, in $((SECONDS - start)) s"
[ "$failed" = 0 ]
