#!/usr/bin/env bash
# Renders each dialog of the module in a real window (Xvfb, Wine's X11 driver, a Wine virtual desktop
# for window frames) and writes PNG pictures into docs/; then the pilot's guide as the download's page
# shows it in a browser (headless Chromium, no network) into docs/guide_page.png. Assumes
# scripts/build.sh has run.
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
  convert "$bmp" -strip "$top/docs/$name.png"   # no date chunks: a picture changes only with its window
  echo "docs/$name.png"
done
rm -rf "$out"

# The download made again with these pictures, unpacked, and its guide page rendered as a pilot's
# browser shows it: its top, 1024 pixels wide. Chromium gets a profile of its own and no network:
# every host name it might look up resolves to nothing, and anything else goes to a proxy that is not
# there.
cmake --build --preset windows-x86 --target release >/dev/null
zip=$(ls -t "$top"/build/windows-x86/release/Kiv_Weather-*.zip | head -n 1)   # the one just built
page=$(mktemp -d)
trap 'kiv_wine_stop; kill $xvfb 2>/dev/null || true; rm -rf "$page"' EXIT
rm -f "$top/docs/guide_page.png"   # so that a picture found afterwards is this run's
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$zip" "$page/unpacked"
chromium --headless --no-sandbox --disable-gpu --no-first-run --disable-background-networking \
  --disable-component-update --disable-sync --disable-quic --host-resolver-rules="MAP * ~NOTFOUND" \
  --proxy-server=127.0.0.1:9 --proxy-bypass-list="<-loopback>" \
  --user-data-dir="$page/profile" --hide-scrollbars --window-size=1024,1400 \
  --screenshot="$top/docs/guide_page.png" "file://$page/unpacked/Kiv_Weather/pilots-guide.html" \
  >"$KIV_WINE_ROOT/chromium.log" 2>&1 || { cat "$KIV_WINE_ROOT/chromium.log"; exit 1; }
[ -s "$top/docs/guide_page.png" ] || { echo "Chromium wrote no picture of the guide page" >&2; exit 1; }
echo "docs/guide_page.png"
