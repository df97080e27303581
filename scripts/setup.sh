#!/usr/bin/env bash
# Installs what the build and the tests need, if it is missing. Quiet and idempotent.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/scripts/progress.sh"
# wine64-preloader, which Debian only suggests, is not optional here: without it Wine's loader is an
# ordinary program at 0x7d000000, and the kernels of these machines (6.x) put its heap anywhere in the
# gigabyte above it, in the low 4 GB that Wine keeps for Windows code. Now and then (a few starts in
# ten thousand, measured) the heap lies where Wine must map the shared user data (0x7ffe0000) or a
# 32-bit program's own memory, and the program never starts ("failed to map the shared user data",
# or "Application could not be started"). The preloader reserves those ranges before anything else
# is mapped.
need=(cmake ninja-build make g++ python3 g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
      binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 wine64 wine64-preloader googletest python3-pefile
      clang libclang-rt-14-dev cmark-gfm geographiclib-tools libgeographiclib-dev)
# node and npm run the plus codes' judge; the machines bring their own Node.js, and Debian's is
# installed only where there is none.
command -v node >/dev/null && command -v npm >/dev/null || need+=(nodejs npm)
[ "${KIV_PICTURES:-0}" = 1 ] && need+=(xvfb imagemagick chromium)
SUDO=""; [ "$(id -u)" = 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
updated=0
# install [--no-install-recommends] PACKAGE...: the packages that are missing.
install() {
  local missing=() p options=()
  if [ "$1" = --no-install-recommends ]; then
    options+=("$1")
    shift
  fi
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "setup: installing ${missing[*]}"
  if [ "$updated" = 0 ]; then
    apt_update
    updated=1
  fi
  KIV_PROGRESS_NOTE=installed_note kiv_progress --log "$apt_log" "installing ${#missing[@]} packages" \
    $SUDO apt-get install -y -qq "${options[@]}" "${missing[@]}" \
    || { cat "$apt_log" >&2; echo "setup: installing ${missing[*]} failed" >&2; return 1; }
  echo "setup: installed ${missing[*]}"
}
# What apt is doing, as a note on a long installation.
installed_note() {
  local last
  last=$(grep -aoE '(Unpacking|Setting up) [^ ]+' "$apt_log" 2>/dev/null | tail -n 1)
  echo "${last:-downloading}"
}
# Debian's package lists, read anew.
apt_update() {
  kiv_progress --log "$apt_log" "reading Debian's package lists" $SUDO apt-get update -qq \
    || { cat "$apt_log" >&2; echo "setup: reading Debian's package lists failed" >&2; exit 1; }
}
mkdir -p "$top/build"
apt_log="$top/build/apt.log"     # apt's own words of this set-up, shown when it fails
: >"$apt_log"
install "${need[@]}"

# Where this machine cannot run 32-bit x86 code (or KIV_32BIT=emulated asks for it), 32-bit programs
# run in an emulated machine (scripts/emulated-machine.sh): qemu, Debian's kernel and static busybox.
read -r where32 why32 < <("$top/scripts/32bit-machine.sh")
if [ "$where32" = emulated ]; then
  install --no-install-recommends qemu-system-x86 linux-image-amd64 busybox-static cpio
fi

# Wine's 32-bit PE DLLs, which let wine64 run 32-bit Windows programs through its own WoW64 layer.
# They come from Debian's libwine:i386 of the same version as the installed Wine, unpacked into the
# build folder and never installed: the package's 32-bit Linux side cannot run on these machines.
wine32="$top/build/wine32"
version=$(dpkg-query -W -f='${Version}' libwine)
if [ "$(cat "$wine32/.version" 2>/dev/null)" != "$version" ]; then
  echo "setup: fetching Wine's 32-bit Windows DLLs (libwine:i386 $version) into build/wine32"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
    apt_update
  fi
  download=$(mktemp -d)
  trap 'rm -rf "$download"' EXIT
  # apt-get writes the package into the working folder; a stale package list is refreshed once.
  fetch() {
    KIV_PROGRESS_NOTE=downloaded_note kiv_progress --log "$apt_log" "downloading libwine:i386 (about 95 MB)" \
      bash -c 'cd "$1" && apt-get download -qq "libwine:i386=$2"' fetch "$download" "$version"
  }
  downloaded_note() { echo "$(du -sm "$download" /var/cache/apt/archives/partial 2>/dev/null | awk '{s += $1} END {print s + 0}') MB so far"; }
  fetch || { apt_update; fetch; } \
    || { cat "$apt_log" >&2; echo "setup: downloading libwine:i386 $version failed" >&2; exit 1; }
  rm -rf "$wine32"
  mkdir -p "$wine32"
  dpkg-deb --fsys-tarfile "$download"/libwine_*_i386.deb | tar -x -C "$wine32" ./usr/lib/i386-linux-gnu/wine/i386-windows
  echo "$version" >"$wine32/.version"
  echo "setup: Wine's 32-bit Windows DLLs are in build/wine32 ($(ls "$wine32/usr/lib/i386-linux-gnu/wine/i386-windows" | wc -l) files)"
fi

# The plus codes' judge in the native tests: the Open Location Code library from the npm registry,
# at the version the tests were written against, in build/judges.
judges="$top/build/judges"
olc_version=1.0.3
if [ "$(sed -n 's/.*"version": *"\([^"]*\)".*/\1/p' "$judges/node_modules/open-location-code/package.json" 2>/dev/null)" != "$olc_version" ]; then
  mkdir -p "$judges"
  kiv_progress --log "$judges/npm.log" "installing open-location-code $olc_version from the npm registry" \
    bash -c 'cd "$1" && npm install --prefix "$1" --no-audit --no-fund --no-save --no-package-lock "open-location-code@$2"' npm "$judges" "$olc_version" \
    || { cat "$judges/npm.log" >&2; echo "setup: installing open-location-code $olc_version failed" >&2; exit 1; }
  echo "setup: open-location-code $olc_version is in build/judges"
fi
