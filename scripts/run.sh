#!/usr/bin/env bash
# The main job: builds the setup program (the native zoak packs the product,
# the win64 build makes setup.exe around it) and starts it under Wine.
# With a display, a person installs through the wizard. Without one, a UI
# robot walks a default install on a virtual display, prints the install log,
# the registry values and the shortcuts it made, and saves a screenshot of
# every page in build/screenshots.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZOAK_BUILD_DIR:-$root/build}
jobs=$(nproc 2>/dev/null || echo 2)
"$root/scripts/install-deps.sh"

echo "== building"
mkdir -p "$build"
cmake -S "$root" -B "$build/native" -DZOAK_TEST_PREFIX=native. >"$build/run-native.log" 2>&1
cmake --build "$build/native" -j"$jobs" --target zoak >>"$build/run-native.log" 2>&1 \
  || { tail -30 "$build/run-native.log"; exit 1; }
cmake -S "$root" -B "$build/win64" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-win64.cmake" \
  -DZOAK_HOST_TOOL="$build/native/tools/zoak" -DZOAK_TEST_PREFIX=win64. >"$build/run-win64.log" 2>&1
targets=(setup)
[ -z "${DISPLAY:-}" ] && targets+=(setup_robot)
cmake --build "$build/win64" -j"$jobs" --target "${targets[@]}" >>"$build/run-win64.log" 2>&1 \
  || { tail -30 "$build/run-win64.log"; exit 1; }
setup=$build/win64/setup/setup.exe
echo "$setup: $(stat -c %s "$setup") bytes"

if [ -n "${DISPLAY:-}" ]; then
  # A prefix of its own, kept between runs: the next run installs over this one.
  . "$root/scripts/wine-env.sh"
  export WINEPREFIX_OVERRIDE=$build/run-prefix
  trap wine_stop EXIT
  wine_start "$build/run"
  echo "== setup.exe is running on $DISPLAY"
  "$WINE_LOADER" "$setup"
  exit 0
fi

echo "== the robot installs TanduFTP on a virtual display"
out=$build/win64/setup-e2e/run/main-job
status=0
SETUP_EXE=$setup PAYLOAD_STAGE=$build/win64/payload/stage \
  "$root/tests/setup/e2e.sh" "$build/win64" main-job "$build/win64/tests/setup/setup_robot.exe" --walk \
  || status=$?
shots=$build/screenshots
rm -rf "$shots"
mkdir -p "$shots"
for bmp in "$out"/*.bmp; do
  [ -e "$bmp" ] || continue
  png=$shots/$(basename "${bmp%.bmp}").png
  if command -v convert >/dev/null; then convert "$bmp" "$png"; else cp "$bmp" "$shots/"; fi
done
echo
echo "screenshots: $shots"
ls "$shots"
exit $status
