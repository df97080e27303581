# Sourced: sets up Wine for one build tree. KIV_PRESET names it (windows-x64, the default, or
# windows-x86); KIV_WINE_ROOT, the folder that holds the prefix, defaults to that tree's folder.
#
# Lanes: the tree's tests that show windows each take one of ctest's "desktops" (a lane; see
# cmake/windows-tests.cmake), so that several run at once without taking each other's activation and
# focus. Lane 0 is the tree's own Wine session. Each other lane N (KIV_LANE) is a session of its own,
# with its own wineserver and desktop, in build/<tree>/lane-N: a prefix made from the tree's own, whose
# C: drive it shares and whose registry it copies. Unset, the lane is the one ctest gave the test
# that runs now (the id of its "desktops" resource), or 0.
kiv_top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
: "${KIV_PRESET:=windows-x64}"
if [ -z "${KIV_LANE:-}" ]; then
  case "${CTEST_RESOURCE_GROUP_0_DESKTOPS:-}" in
    id:[0-9]*,*) KIV_LANE=${CTEST_RESOURCE_GROUP_0_DESKTOPS#id:}; KIV_LANE=${KIV_LANE%%,*} ;;
    *) KIV_LANE=0 ;;
  esac
fi
kiv_tree_wine_root=$kiv_top/build/$KIV_PRESET
if [ "$KIV_LANE" = 0 ]; then
  : "${KIV_WINE_ROOT:=$kiv_tree_wine_root}"
else
  : "${KIV_WINE_ROOT:=$kiv_tree_wine_root/lane-$KIV_LANE}"
fi
export WINEPREFIX="$KIV_WINE_ROOT/wineprefix"
export WINEDEBUG=-all
export WINEARCH=win64
export WINEDLLOVERRIDES="mscoree,mshtml="
# Wine takes the Unix side's character set for file names and command lines from the locale, and the
# Windows code pages from it: in UTF-8, with the ANSI code page 1252, wherever the run starts (a
# POSIX locale would turn every letter beyond ASCII of a path or an argument into another).
export LC_ALL=C.UTF-8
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

. "$kiv_top/scripts/progress.sh"

# What is missing from the prefix for it to be whole; nothing when it is. Every prefix needs the 64-bit
# kernel32.dll in system32. The 32-bit tree's prefix also needs its 32-bit half: every 32-bit system
# DLL whose 64-bit twin system32 holds must be in syswow64 (or, as twain_32.dll, in the Windows folder
# itself). A first boot cut short, or run where 32-bit code cannot run, leaves syswow64 part filled
# or empty, and every 32-bit program then fails with "could not load kernel32.dll".
kiv_prefix_missing() {
  local windows="$WINEPREFIX/drive_c/windows"
  [ -f "$windows/system32/kernel32.dll" ] || { echo "system32/kernel32.dll"; return; }
  [ "$KIV_PRESET" = windows-x86 ] || return 0
  local builtins="$WINEDLLPATH/i386-windows" missing
  [ -d "$builtins" ] || { echo "Wine's 32-bit DLLs ($builtins is missing; scripts/setup.sh fetches them)"; return; }
  missing=$(comm -23 <(comm -12 <(ls "$builtins" | grep '\.dll$' | sort) <(ls "$windows/system32" | sort)) \
                     <( (ls "$windows/syswow64" 2>/dev/null; ls "$windows") | sort -u))
  [ -n "$missing" ] || return 0
  echo "$(echo "$missing" | wc -l) 32-bit system DLLs in syswow64 ($(echo "$missing" | head -n 5 | tr '\n' ' ')...)"
}

# The number of files in the prefix's system folders, as a note on the progress of its first boot.
kiv_prefix_note() {
  local windows="$WINEPREFIX/drive_c/windows"
  echo "system32 holds $(ls "$windows/system32" 2>/dev/null | wc -l) files, syswow64 $(ls "$windows/syswow64" 2>/dev/null | wc -l)"
}

# Makes the prefix once and selects the display driver: Wine's null driver unless a real display is
# wanted. A prefix is ready only when it is whole (kiv_prefix_missing): one that is not, from a first
# boot cut short or made where 32-bit code cannot run, is made again, with the reason said.
#
# Nothing of the boot is killed while it works, and no wait of it is timed to a machine's speed:
# Wine's first process gives up waiting for the first boot after some minutes ("boot event wait
# timed out"; a loaded emulated machine takes longer), while the boot itself goes on, filling syswow64,
# and killing the session then leaves the prefix half made. So every process of
# the boot is waited for (wineserver -w: the server ends once they all have), and the wait says how
# far it is every 30 s. Only a boot that has not ended after an hour (times the run's slowness,
# KIV_TIME_SCALE), which no boot takes, is stopped, and the prefix made again.
#
# In the emulated machine the prefix is kept in the guest's memory (kiv_prefix_in_memory): made on the
# checkout's share it took three times as long (257 s against 86 s), and every Wine process reads it.
kiv_wine_prefix() {
  local want="${KIV_WINE_DISPLAY:-null}" log="$KIV_WINE_ROOT/wineboot.log" missing attempt image=""
  if [ "$KIV_LANE" != 0 ]; then
    kiv_lane_prefix
    return
  fi
  if [ "${KIV_IN_EMULATED_MACHINE:-0}" = 1 ]; then
    image="$KIV_WINE_ROOT/wineprefix.tar"
    kiv_prefix_in_memory "$image" "$want" || image=""
  fi
  if [ -f "$WINEPREFIX/.kiv-ready" ] && [ "$(cat "$WINEPREFIX/.kiv-ready")" = "$want, no debugger" ]; then
    missing=$(kiv_prefix_missing)
    if [ -z "$missing" ]; then
      if [ "$kiv_prefix_from_image" = 1 ]; then
        echo "wine: the prefix of $KIV_PRESET is taken from $image"
        kiv_prefix_from_image=0
      fi
      return 0
    fi
    echo "wine: the prefix $WINEPREFIX lacks $missing; making it again" >&2
  fi
  for attempt in 1 2; do
    if [ -d "$WINEPREFIX" ]; then           # left by a run or an attempt that stopped while making it
      "$WINESERVER" -k >/dev/null 2>&1 || true
      "$WINESERVER" -w >/dev/null 2>&1 || true
    fi
    kiv_empty_folder "$WINEPREFIX"
    echo "wine: making the Wine prefix of $KIV_PRESET ($WINEPREFIX)"
    if ! KIV_PROGRESS_NOTE=kiv_prefix_note kiv_progress "making the Wine prefix of $KIV_PRESET" \
           kiv_wine_first_boot "$want" "$log"; then
      echo "wine: the first boot of the prefix of $KIV_PRESET failed: $(tail -n 1 "$log")" >&2
      continue
    fi
    missing=$(kiv_prefix_missing)
    if [ -z "$missing" ]; then
      echo "$want, no debugger" >"$WINEPREFIX/.kiv-ready"
      echo "wine: the prefix of $KIV_PRESET is made ($(kiv_prefix_note))"
      [ -z "$image" ] || kiv_prefix_save "$image" "$want"
      return 0
    fi
    echo "wine: the new prefix of $KIV_PRESET lacks $missing (see $log)" >&2
  done
  echo "wine: the prefix of $KIV_PRESET could not be made whole twice; the run stops here" >&2
  return 1
}

# Makes FOLDER (the prefix, a mount point in the emulated machine) empty, or makes it.
kiv_empty_folder() {
  mkdir -p "$1"
  find "$1" -mindepth 1 -maxdepth 1 -exec rm -rf {} +
}

# What a saved prefix was made of and for: Wine's version, that of its 32-bit DLLs (scripts/setup.sh
# writes it beside them) and the settings it was made with. An image of other ones is not used.
kiv_prefix_stamp() {
  local want=$1 wine32=""
  [ "$KIV_PRESET" != windows-x86 ] || wine32=$(cat "$kiv_top/build/wine32/.version" 2>/dev/null || echo none)
  echo "Wine $(dpkg-query -W -f='${Version}' libwine 2>/dev/null || echo unknown); 32-bit DLLs ${wine32:-none}; $want, no debugger"
}

# The memory a prefix is kept in: a file system in memory mounted on FOLDER, unless one is already.
kiv_memory_mount() {
  mountpoint -q "$1" 2>/dev/null && return 0
  mkdir -p "$1" && mount -t tmpfs -o size=4G,mode=755 tmpfs "$1"
}

# kiv_prefix_in_memory IMAGE WANT: puts the prefix into memory and fills it from IMAGE (an archive
# of a prefix made in an earlier run, kept in the tree's folder), if IMAGE is of this Wine and these
# settings (kiv_prefix_stamp); kiv_wine_prefix then takes it if it is whole, and makes the prefix
# anew if not. A prefix already in memory (a second session of the same machine) is left as it is.
# Fails where no memory can be mounted: the prefix is then made and kept on the share.
kiv_prefix_from_image=0
kiv_prefix_in_memory() {
  local image=$1 want=$2
  if mountpoint -q "$WINEPREFIX" 2>/dev/null; then
    return 0
  fi
  if ! kiv_memory_mount "$WINEPREFIX"; then
    echo "wine: no memory could be mounted for the prefix of $KIV_PRESET; it is kept in $WINEPREFIX" >&2
    return 1
  fi
  [ -f "$image" ] || return 0
  if [ "$(cat "$image.stamp" 2>/dev/null)" != "$(kiv_prefix_stamp "$want")" ]; then
    echo "wine: the saved prefix of $KIV_PRESET is of another Wine or other settings ($(cat "$image.stamp" 2>/dev/null || echo "no stamp")); it is made anew"
    return 0
  fi
  if ! tar -C "$WINEPREFIX" -xf "$image" 2>>"$KIV_WINE_ROOT/wineboot.log"; then
    echo "wine: the saved prefix of $KIV_PRESET ($image) could not be read; it is made anew" >&2
    kiv_empty_folder "$WINEPREFIX"
    return 0
  fi
  kiv_prefix_from_image=1
}

# kiv_prefix_save IMAGE WANT: keeps the prefix just made in IMAGE, with its stamp beside it; a run cut
# short while writing it leaves no image. Large records: the share is slow at small writes.
kiv_prefix_save() {
  local image=$1 want=$2
  rm -f "$image" "$image.stamp"
  if tar -C "$WINEPREFIX" -b 2048 -cf "$image.new" . 2>>"$KIV_WINE_ROOT/wineboot.log"; then
    mv "$image.new" "$image"
    kiv_prefix_stamp "$want" >"$image.stamp"
  else
    rm -f "$image.new"
    echo "wine: the new prefix of $KIV_PRESET could not be kept in $image; the next run makes it again" >&2
  fi
}

# A lane's prefix, made from the tree's own once that is ready, and made again when that one has been
# made since or the lane's was left half made (its ready mark is written last). It has the tree's
# prefix's C: drive (the system's files, read by every lane), copies of its registry files, and the
# drive letters a prefix has.
kiv_lane_prefix() {
  local tree="$kiv_tree_wine_root/wineprefix"
  if [ ! -f "$tree/.kiv-ready" ]; then
    echo "wine: lane $KIV_LANE of $KIV_PRESET is made from the tree's prefix, which is not made ($tree)" >&2
    return 1
  fi
  if [ -f "$WINEPREFIX/.kiv-ready" ] && [ ! "$tree/.kiv-ready" -nt "$WINEPREFIX/.kiv-ready" ] \
     && cmp -s "$tree/.kiv-ready" "$WINEPREFIX/.kiv-ready"; then
    return 0
  fi
  if [ -d "$WINEPREFIX" ]; then
    "$WINESERVER" -k >/dev/null 2>&1 || true
    "$WINESERVER" -w >/dev/null 2>&1 || true
  fi
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX/dosdevices" || return 1
  cp -p "$tree"/*.reg "$tree/.update-timestamp" "$WINEPREFIX/" || return 1
  ln -s "$tree/drive_c" "$WINEPREFIX/drive_c"
  ln -s ../drive_c "$WINEPREFIX/dosdevices/c:"
  ln -s / "$WINEPREFIX/dosdevices/z:"
  cp "$tree/.kiv-ready" "$WINEPREFIX/.kiv-ready.new" && mv "$WINEPREFIX/.kiv-ready.new" "$WINEPREFIX/.kiv-ready"
}

# The first boot of a new prefix and its settings; returns once every process it started has ended,
# with a failing status (and its reason as the log's last line) when a setting could not be written
# or the boot did not end in its time.
kiv_wine_first_boot() {
  local want=$1 log=$2
  "$WINE" wineboot -i </dev/null >>"$log" 2>&1 || true
  kiv_wine_wait_ended "$log" || return 1
  # The settings, in one Wine process (each process is seconds in the emulated machine): the display
  # driver, Wine's null one unless a real display is wanted; and a crashing program ends at once
  # instead of waiting for a debugger: the debugger named is one that does not exist. (Without a name
  # Wine starts winedbg, which hangs on a 32-bit program.) 32-bit programs read their own copy of
  # that setting, under Wow6432Node.
  local settings="$KIV_WINE_ROOT/settings.reg" graphics='"null"' key
  [ "$want" = null ] || graphics=-
  {
    printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Wine\\Drivers]\n"Graphics"=%s\n' "$graphics"
    for key in 'Microsoft' 'Wow6432Node\Microsoft'; do
      printf '\n[HKEY_LOCAL_MACHINE\\Software\\%s\\Windows NT\\CurrentVersion\\AeDebug]\n"Debugger"="kiv-no-debugger"\n' "$key"
    done
  } >"$settings"
  "$WINE" reg import "Z:${settings//\//\\}" >>"$log" 2>&1 \
    || { echo "the prefix's settings could not be written ($settings)" >>"$log"; return 1; }
  # Whatever the settings' session started ends before the prefix is used with them.
  kiv_wine_wait_ended "$log"
}

# Waits until the prefix's wineserver has ended, which it does once every process of the session has
# ended on its own; after an hour (times KIV_TIME_SCALE) they are stopped and the wait fails.
kiv_wine_wait_ended() {
  local log=$1 limit=$((3600 * ${KIV_TIME_SCALE:-1})) waiter
  "$WINESERVER" -w >/dev/null 2>&1 &
  waiter=$!
  while kill -0 "$waiter" 2>/dev/null; do
    if [ "$limit" -le 0 ]; then
      "$WINESERVER" -k >/dev/null 2>&1 || true
      wait "$waiter" 2>/dev/null || true
      echo "the first boot's processes had not ended after $((3600 * ${KIV_TIME_SCALE:-1})) s" >>"$log"
      return 1
    fi
    sleep 1
    limit=$((limit - 1))
  done
  wait "$waiter" 2>/dev/null || true
}

# Keeps one wineserver, Wine's services and its desktop alive, with their output away from the
# caller's pipes. The desktop stays up through a window of the tree's desktop_keeper.exe: otherwise
# it ends a few seconds after the last window closed, and every program that opens a window later
# starts a desktop of its own that holds the program's output open for a second after it ended.
# Returns once the keeper's window is made: a program started before that could start the desktop
# itself, which would then hold that program's output open for the whole session. A keeper that ends
# before its window is up (Wine could not start it) ends the set-up at once, with what Wine said.
kiv_wine_start() {
  mkdir -p "$KIV_WINE_ROOT"
  kiv_wine_prefix || return 1
  "$WINESERVER" -p </dev/null >>"$KIV_WINE_ROOT/wineserver.log" 2>&1 || true
  kiv_progress --log "$KIV_WINE_ROOT/wineboot.log" "starting Wine's services for $KIV_PRESET" "$WINE" wineboot || true
  local keeper="$kiv_top/build/$KIV_PRESET/bin/desktop_keeper.exe"
  [ -f "$keeper" ] || return 0
  if ! kiv_start_keeper "$keeper" "$KIV_WINE_ROOT/desktop.up"; then
    kiv_wine_stop
    return 1
  fi
}

# kiv_start_keeper PROGRAM FILE [LOG]: starts the desktop keeper PROGRAM, which makes FILE once its
# window is up, and returns then; or returns 1 as soon as the keeper has ended without making it, with
# what Wine said (into LOG, by default KIV_WINE_ROOT/desktop_keeper.log). A keeper that neither
# makes it nor ends is given ten minutes (times KIV_TIME_SCALE; it takes a second here, a minute in
# the emulated machine), then stopped, and the function returns 1.
kiv_start_keeper() {
  local keeper=$1 up=$2 said=${3:-$KIV_WINE_ROOT/desktop_keeper.log} start=$SECONDS next=$((SECONDS + 30)) pid status
  local limit=$((600 * ${KIV_TIME_SCALE:-1}))
  rm -f "$up"
  "$WINE" "$keeper" "Z:${up//\//\\}" </dev/null >"$said" 2>&1 &
  pid=$!
  while [ ! -f "$up" ]; do
    if [ $((SECONDS - start)) -ge "$limit" ] && kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
      echo "wine: the desktop keeper of $KIV_PRESET did not put its window up within $limit s; stopped. Wine said:" >&2
      sed 's/^/  /' "$said" >&2
      return 1
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid" && status=0 || status=$?
      [ -f "$up" ] && return 0
      echo "wine: the desktop keeper of $KIV_PRESET ended (status $status) before its window was up; Wine said:" >&2
      sed 's/^/  /' "$said" >&2
      [ -s "$said" ] || echo "  (nothing)" >&2
      return 1
    fi
    if [ $SECONDS -ge $next ]; then
      echo "  ... waiting for the desktop keeper of $KIV_PRESET: $((SECONDS - start)) s"
      next=$((SECONDS + 30))
    fi
    sleep 0.1
  done
}

kiv_wine_stop() {
  "$WINESERVER" -k >/dev/null 2>&1 || true
  "$WINESERVER" -w >/dev/null 2>&1 || true
}

# Starts Wine for the calling script and stops it when the script exits.
kiv_wine_session() {
  kiv_wine_start || exit 1
  trap kiv_wine_stop EXIT
}
