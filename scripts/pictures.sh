#!/usr/bin/env bash
# Renders each dialog of the module in a real window (Xvfb, Wine's X11 driver, a Wine virtual desktop
# for window frames) and writes PNG pictures into docs/. Assumes scripts/build.sh has run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
export KIV_WINE_ROOT="$top/build/pictures"
export KIV_WINE_DISPLAY=x11
. "$top/scripts/wine-env.sh"
mkdir -p "$KIV_WINE_ROOT" "$top/docs"

display=:77
Xvfb $display -screen 0 1024x768x24 >"$KIV_WINE_ROOT/xvfb.log" 2>&1 &
xvfb=$!
export DISPLAY=$display
trap 'kiv_wine_stop; kill $xvfb 2>/dev/null || true' EXIT
sleep 1
kiv_wine_start

bin="$top/build/windows-x64/bin"
out=$(mktemp -d)
"$WINE" explorer /desktop=kiv,1024x768 "$bin/dialog_pictures.exe" "$("$WINE" winepath -w "$out" 2>/dev/null | tr -d '\r')" \
  >"$KIV_WINE_ROOT/pictures.log" 2>&1 || true
cat "$KIV_WINE_ROOT/pictures.log" | tr -d '\r' | grep -v '^$' || true
for bmp in "$out"/*.bmp; do
  [ -e "$bmp" ] || { echo "no pictures were made" >&2; exit 1; }
  name=$(basename "$bmp" .bmp)
  convert "$bmp" "$top/docs/$name.png"
  echo "docs/$name.png"
done
rm -rf "$out"
