#!/usr/bin/env bash
# The main job: builds the native zoak tool, packs a demo archive from files of
# this repository with each method, then lists and tests each archive.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZOAK_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build/native" -DZOAK_TEST_PREFIX=native. >/dev/null
cmake --build "$build/native" -j"$(nproc)" --target zoak >/dev/null
zoak=$build/native/tools/zoak
cd "$root"
files=(README.md CMakeLists.txt archive/*.h archive/*.cpp tools/zoak/zoak.cpp)
for method in non rle lzh lh5; do
  demo=$build/demo-$method.zoak
  echo "== $method"
  if ! "$zoak" pack --method "$method" "$demo" "${files[@]}" 2>"$build/demo-$method.err"; then
    echo "(skipped: $(cat "$build/demo-$method.err"))"
    continue
  fi
  "$zoak" list "$demo"
  "$zoak" test "$demo"
done
