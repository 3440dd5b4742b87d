# Sourced by the build and run scripts: one private Wine prefix under the build
# folder, a virtual display when there is no real one, and one persistent
# wineserver so that each Wine start is cheap.
#   wine_start BUILD_DIR [virtual]   wine_stop

WINE_LOADER=/usr/lib/wine/wine64
WINE_SERVER=/usr/lib/wine/wineserver
_wine_xvfb_pid=""
_wine_server_pid=""

wine_exports() {
  local build=$1
  export WINEPREFIX=${WINEPREFIX_OVERRIDE:-$build/wineprefix}
  export WINEDEBUG=${WINEDEBUG:--all}
  export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml="
  export WINEARCH=win64
  export WINELOADER=$WINE_LOADER
  export WINESERVER=$WINE_SERVER
  # Shortcuts and shell folders made by tests stay inside the prefix.
  export HOME=$build/winehome
  export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share
  mkdir -p "$HOME" "$WINEPREFIX"
}

wine_start() {
  local build=$1 mode=${2:-auto}
  wine_exports "$build"
  if [ "$mode" = virtual ] || [ -z "${DISPLAY:-}" ]; then
    local n
    for n in $(seq 91 140); do
      [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] && continue
      Xvfb :$n -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
      _wine_xvfb_pid=$!
      export DISPLAY=:$n
      break
    done
    local i
    for i in $(seq 1 50); do [ -e /tmp/.X11-unix/X${DISPLAY#:} ] && break; sleep 0.1; done
  fi
  "$WINE_SERVER" -p >/dev/null 2>&1 &
  _wine_server_pid=$!
  if [ ! -f "$WINEPREFIX/.zoak-ready" ]; then
    "$WINE_LOADER" wineboot -i >/dev/null 2>&1 || true
    # One virtual desktop acts as the window manager for every program.
    "$WINE_LOADER" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1 || true
    "$WINE_LOADER" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1 || true
    touch "$WINEPREFIX/.zoak-ready"
  else
    # The session's services start here, with their output away from the
    # tests: started by a test, they would keep its output pipe open and
    # ctest would wait on it until the test's timeout.
    "$WINE_LOADER" wineboot >/dev/null 2>&1 || true
  fi
}

wine_stop() {
  if [ -n "${WINEPREFIX:-}" ]; then "$WINE_SERVER" -k >/dev/null 2>&1 || true; fi
  [ -n "$_wine_server_pid" ] && kill "$_wine_server_pid" 2>/dev/null || true
  [ -n "$_wine_xvfb_pid" ] && kill "$_wine_xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  _wine_server_pid="" _wine_xvfb_pid=""
}
