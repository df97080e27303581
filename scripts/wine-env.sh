# Sourced: sets up Wine for one build tree. KIV_PRESET names it (windows-x64, the default, or
# windows-x86); KIV_WINE_ROOT, the folder that holds the prefix, defaults to that tree's folder.
kiv_top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
: "${KIV_PRESET:=windows-x64}"
: "${KIV_WINE_ROOT:=$kiv_top/build/$KIV_PRESET}"
export WINEPREFIX="$KIV_WINE_ROOT/wineprefix"
export WINEDEBUG=-all
export WINEARCH=win64
export WINEDLLOVERRIDES="mscoree,mshtml="
WINE=/usr/lib/wine/wine64
export WINESERVER=/usr/lib/wine/wineserver64
[ -x "$WINE" ] || WINE=$(command -v wine64 || command -v wine)
# 32-bit programs run in wine64's WoW64 mode on Wine's 32-bit PE DLLs (fetched by scripts/setup.sh);
# every Wine call of the 32-bit tree sees them, the prefix's first boot included, which fills syswow64.
if [ "$KIV_PRESET" = windows-x86 ]; then
  export WINEDLLPATH="$kiv_top/build/wine32/usr/lib/i386-linux-gnu/wine"
else
  unset WINEDLLPATH
fi

# Creates the prefix once and selects the display driver: Wine's null driver unless a real display is
# wanted. Whatever the first boot started runs with the default driver, so everything is stopped
# after the driver is chosen, before anything uses the prefix.
kiv_wine_prefix() {
  local want="${KIV_WINE_DISPLAY:-null}"
  if [ -f "$WINEPREFIX/.kiv-ready" ] && [ "$(cat "$WINEPREFIX/.kiv-ready")" = "$want, no debugger" ]; then
    # A 32-bit prefix whose first boot ran where 32-bit code cannot run has an empty syswow64: its
    # 32-bit half was never made. It is made again from the start.
    if [ "$KIV_PRESET" != windows-x86 ] || [ -f "$WINEPREFIX/drive_c/windows/syswow64/kernel32.dll" ]; then
      return
    fi
    echo "wine: the 32-bit prefix $WINEPREFIX has no 32-bit half (made where 32-bit code cannot run); making it again" >&2
    "$WINESERVER" -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
  fi
  mkdir -p "$WINEPREFIX"
  "$WINE" wineboot -i </dev/null >>"$KIV_WINE_ROOT/wineboot.log" 2>&1 || true
  if [ "$want" = null ]; then
    "$WINE" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >>"$KIV_WINE_ROOT/wineboot.log" 2>&1
  else
    "$WINE" reg delete 'HKCU\Software\Wine\Drivers' /v Graphics /f >>"$KIV_WINE_ROOT/wineboot.log" 2>&1 || true
  fi
  # A crashing program ends at once instead of waiting for a debugger: the debugger named is one
  # that does not exist. (Without a name Wine starts winedbg, which hangs on a 32-bit program.)
  # 32-bit programs read their own copy of the setting.
  local key
  for key in 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
             'HKLM\Software\Wow6432Node\Microsoft\Windows NT\CurrentVersion\AeDebug'; do
    "$WINE" reg add "$key" /v Debugger /d kiv-no-debugger /f >>"$KIV_WINE_ROOT/wineboot.log" 2>&1
  done
  "$WINESERVER" -k >/dev/null 2>&1 || true
  "$WINESERVER" -w >/dev/null 2>&1 || true
  echo "$want, no debugger" >"$WINEPREFIX/.kiv-ready"
}

# Keeps one wineserver, Wine's services and its desktop alive, with their output away from the
# caller's pipes. The desktop stays up through a window of the tree's desktop_keeper.exe: otherwise
# it ends a few seconds after the last window closed, and every program that opens a window later
# starts a desktop of its own that holds the program's output open for a second after it ended.
# Returns once the keeper's window is made: a program started before that could start the desktop
# itself, which would then hold that program's output open for the whole session.
kiv_wine_start() {
  mkdir -p "$KIV_WINE_ROOT"
  kiv_wine_prefix
  "$WINESERVER" -p </dev/null >>"$KIV_WINE_ROOT/wineserver.log" 2>&1 || true
  "$WINE" wineboot </dev/null >>"$KIV_WINE_ROOT/wineboot.log" 2>&1 || true
  local keeper="$kiv_top/build/$KIV_PRESET/bin/desktop_keeper.exe" up="$KIV_WINE_ROOT/desktop.up" waited=0
  if [ -f "$keeper" ]; then
    rm -f "$up"
    "$WINE" "$keeper" "Z:${up//\//\\}" </dev/null >>"$KIV_WINE_ROOT/wineserver.log" 2>&1 &
    while [ ! -f "$up" ] && [ "$waited" -lt 6000 ]; do
      sleep 0.1
      waited=$((waited + 1))
    done
    [ -f "$up" ] || echo "wine: the desktop keeper did not come up within 10 minutes" >&2
  fi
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
