#!/usr/bin/env bash
# Runs every libFuzzer target for a while on its corpus (default 300 seconds
# each): scripts/fuzz.sh [seconds]. Builds the fuzz configuration first, and
# refreshes the seed corpora made by our encoders. Inputs that fail land in
# build/fuzz/artifacts/; keep each as fuzz/regressions/<target>/<name> once
# its bug is fixed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZOAK_BUILD_DIR:-$root/build}/fuzz
seconds=${1:-300}
jobs=$(nproc 2>/dev/null || echo 2)

"$root/scripts/install-deps.sh" || exit 1
mkdir -p "$build"
cmake -S "$root" -B "$build" -DZOAK_TEST_PREFIX=fuzz. -DZOAK_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >"$build.configure.log" 2>&1 \
  || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j"$jobs" >"$build.build.log" 2>&1 || { tail -50 "$build.build.log"; exit 1; }

targets=$(cd "$build/fuzz" && ls fuzz_* | grep -v '^fuzz_seeds$')
for t in $targets; do mkdir -p "$build/corpus/$t"; done
"$build/fuzz/fuzz_seeds" "$build/corpus" || exit 1
mkdir -p "$build/artifacts"

status=0
for t in $targets; do
  echo "== $t for ${seconds}s"
  dirs=("$build/corpus/$t")
  [ -d "$root/fuzz/regressions/$t" ] && dirs+=("$root/fuzz/regressions/$t")
  "$build/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$t-" "${dirs[@]}" 2>"$build/$t.log"
  rc=$?
  grep -E 'DONE|stat::number_of_executed_units|ERROR|SUMMARY' "$build/$t.log"
  [ $rc -eq 0 ] || { echo "$t FAILED (exit $rc); see $build/$t.log"; status=1; }
done
exit $status
