#!/usr/bin/env bash
# Runs one Windows program under wine64; CMake uses it as the cross-compiling
# emulator. The caller's Wine environment (see wine-env.sh) is kept when set.
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${WINEPREFIX:-}" ]; then
  . "$here/wine-env.sh"
  wine_exports "$here/../build"
fi
exec /usr/lib/wine/wine64 "$@"
