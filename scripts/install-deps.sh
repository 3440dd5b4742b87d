#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and tests need and the
# machine lacks. Quiet and quick when everything is already there.
set -euo pipefail

want=(
  cmake make g++ python3
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
  binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
  wine64 fonts-wine fonts-liberation xvfb xauth
  googletest libbenchmark-dev
  clang libclang-rt-14-dev
  imagemagick
  lhasa jlha-utils
)

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

# wine32 would replace the 64-bit loader; never pull it in.
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq >/dev/null
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
