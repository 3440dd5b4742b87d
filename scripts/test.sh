#!/usr/bin/env bash
# Builds every configuration (native, native with sanitizers, libFuzzer,
# win64, win32) and runs every test: the native ones directly, the Windows
# ones under wine64 on a private prefix and display. Ends with ctest's summary.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZOAK_BUILD_DIR:-$root/build}
jobs=$(nproc 2>/dev/null || echo 2)

"$root/scripts/install-deps.sh" || exit 1

configure() {  # dir, cmake args...
  local dir=$1; shift
  cmake -S "$root" -B "$build/$dir" -DZOAK_TEST_PREFIX="$dir." "$@" >"$build/$dir.configure.log" 2>&1 \
    || { cat "$build/$dir.configure.log"; echo "configure of $dir failed"; exit 1; }
}
compile() {
  echo "== building $1"
  cmake --build "$build/$1" -j"$jobs" 2>&1 | grep -E 'error|warning:|Error' | head -50
  [ "${PIPESTATUS[0]}" -eq 0 ] || { echo "build of $1 failed"; exit 1; }
}

mkdir -p "$build"
configure native -DZOAK_BENCH=ON
compile native
configure asan -DZOAK_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
compile asan
configure fuzz -DZOAK_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZOAK_TESTS=ON
compile fuzz
configure win64 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-win64.cmake" -DZOAK_HOST_TOOL="$build/native/tools/zoak"
compile win64
configure win32 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-win32.cmake" -DZOAK_HOST_TOOL="$build/native/tools/zoak" -DZOAK_TESTS=OFF
compile win32

# One ctest run over all five builds, so that one summary closes the output.
mkdir -p "$build/all"
{
  echo "# Every build's tests, run as one."
  for d in native asan fuzz win64 win32; do
    [ -f "$build/$d/CTestTestfile.cmake" ] && echo "subdirs(\"$build/$d\")"
  done
} >"$build/all/CTestTestfile.cmake"

. "$root/scripts/wine-env.sh"
trap wine_stop EXIT
wine_start "$build" virtual
echo "== testing"
cd "$build/all" && ctest --output-on-failure -j"$jobs" --timeout 900 "$@"
