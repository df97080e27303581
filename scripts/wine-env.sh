# Sourced: sets up Wine for one build folder. KIV_WINE_ROOT names the folder that holds the prefix.
: "${KIV_WINE_ROOT:=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build}"
export WINEPREFIX="$KIV_WINE_ROOT/wineprefix"
export WINEDEBUG=-all
export WINEARCH=win64
export WINEDLLOVERRIDES="mscoree,mshtml="
WINE=/usr/lib/wine/wine64
export WINESERVER=/usr/lib/wine/wineserver64
[ -x "$WINE" ] || WINE=$(command -v wine64 || command -v wine)

# Creates the prefix once and selects the display driver: Wine's null driver unless a real display is
# wanted. Whatever the first boot started runs with the default driver, so everything is stopped
# after the driver is chosen, before anything uses the prefix.
kiv_wine_prefix() {
  local want="${KIV_WINE_DISPLAY:-null}"
  if [ -f "$WINEPREFIX/.kiv-ready" ] && [ "$(cat "$WINEPREFIX/.kiv-ready")" = "$want" ]; then
    return
  fi
  mkdir -p "$WINEPREFIX"
  "$WINE" wineboot -i </dev/null >>"$KIV_WINE_ROOT/wineboot.log" 2>&1 || true
  if [ "$want" = null ]; then
    "$WINE" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >>"$KIV_WINE_ROOT/wineboot.log" 2>&1
  else
    "$WINE" reg delete 'HKCU\Software\Wine\Drivers' /v Graphics /f >>"$KIV_WINE_ROOT/wineboot.log" 2>&1 || true
  fi
  # A crashing test program ends at once instead of waiting for a debugger.
  "$WINE" reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /f \
    >>"$KIV_WINE_ROOT/wineboot.log" 2>&1 || true
  "$WINESERVER" -k >/dev/null 2>&1 || true
  "$WINESERVER" -w >/dev/null 2>&1 || true
  echo "$want" >"$WINEPREFIX/.kiv-ready"
}

# Keeps one wineserver and Wine's services alive, with their output away from the caller's pipes.
kiv_wine_start() {
  mkdir -p "$KIV_WINE_ROOT"
  kiv_wine_prefix
  "$WINESERVER" -p </dev/null >>"$KIV_WINE_ROOT/wineserver.log" 2>&1 || true
  "$WINE" wineboot </dev/null >>"$KIV_WINE_ROOT/wineboot.log" 2>&1 || true
}

kiv_wine_stop() {
  "$WINESERVER" -k >/dev/null 2>&1 || true
  "$WINESERVER" -w >/dev/null 2>&1 || true
}

# Starts Wine for the calling script and stops it when the script exits.
kiv_wine_session() {
  kiv_wine_start
  trap kiv_wine_stop EXIT
}
