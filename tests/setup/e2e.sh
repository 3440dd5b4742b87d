#!/usr/bin/env bash
# Runs one Windows program under wine64 in a fresh Wine prefix of its own,
# copied from a pristine prefix that is made once under the build folder.
#   e2e.sh BUILD_DIR NAME PROGRAM [ARGS...]
# The prefix is removed after a pass and kept after a failure (and always
# with ZOAK_KEEP_PREFIX=1). The display is the caller's, else a private Xvfb.
set -u
build=$1 name=$2
shift 2
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/wine-env.sh"

base=$build/setup-e2e
pristine=$base/pristine
mkdir -p "$base"
(
  flock 9
  if [ ! -f "$pristine/.zoak-e2e-ready" ]; then
    rm -rf "$pristine"
    WINEPREFIX_OVERRIDE=$pristine wine_start "$base/pristine-home"
    # Desktop, Documents and the like are links to $HOME; make them plain
    # folders so that every copy keeps its shortcuts to itself.
    for link in "$pristine"/drive_c/users/*/*; do
      if [ -L "$link" ]; then rm "$link" && mkdir "$link"; fi
    done
    wine_stop
    touch "$pristine/.zoak-e2e-ready"
  fi
) 9>"$base/pristine.lock"

run=$base/run/$name
rm -rf "$run"
mkdir -p "$run"
cp -a "$pristine" "$run/prefix"
export ROBOT_OUT=$run
WINEPREFIX_OVERRIDE=$run/prefix wine_start "$run"
"$WINE_LOADER" "$@"
status=$?
wine_stop
if [ $status -eq 0 ] && [ "${ZOAK_KEEP_PREFIX:-0}" != 1 ]; then rm -rf "$run/prefix" "$run/winehome"; fi
exit $status
