#!/usr/bin/env bash
# The main job: builds the native zoak tool, packs the demo product into an
# archive, then lists and tests it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZOAK_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build/native" -DZOAK_TEST_PREFIX=native. >/dev/null
cmake --build "$build/native" -j"$(nproc)" --target zoak >/dev/null
zoak=$build/native/tools/zoak
demo=$build/demo.zoak
(cd "$root/payload/files" && "$zoak" pack --method rle "$demo" *)
"$zoak" list "$demo"
"$zoak" test "$demo"
