#!/usr/bin/env bash
# Installs what the build and the tests need, if it is missing. Quiet and idempotent.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
need=(cmake ninja-build make g++ python3 g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
      binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 wine64 googletest python3-pefile
      clang libclang-rt-14-dev cmark-gfm)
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
    $SUDO apt-get update -qq >/dev/null
    updated=1
  fi
  $SUDO apt-get install -y -qq "${options[@]}" "${missing[@]}" >/dev/null
}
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
    $SUDO apt-get update -qq >/dev/null
  fi
  download=$(mktemp -d)
  trap 'rm -rf "$download"' EXIT
  # apt-get writes the package into the working folder; a stale package list is refreshed once.
  fetch() { (cd "$download" && apt-get download -qq "libwine:i386=$version" >/dev/null 2>&1); }
  fetch || { $SUDO apt-get update -qq >/dev/null; fetch; }
  rm -rf "$wine32"
  mkdir -p "$wine32"
  dpkg-deb --fsys-tarfile "$download"/libwine_*_i386.deb | tar -x -C "$wine32" ./usr/lib/i386-linux-gnu/wine/i386-windows
  echo "$version" >"$wine32/.version"
fi
