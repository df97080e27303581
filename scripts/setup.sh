#!/usr/bin/env bash
# Installs what the build and the tests need, if it is missing. Quiet and idempotent.
set -euo pipefail
need=(cmake ninja-build make g++ python3 g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
      binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 wine64 googletest python3-pefile
      clang libclang-rt-14-dev)
[ "${KIV_PICTURES:-0}" = 1 ] && need+=(xvfb imagemagick)
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""; [ "$(id -u)" = 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq >/dev/null
  $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi
