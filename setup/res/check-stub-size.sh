#!/usr/bin/env bash
# Prints the setup program's size without its archive against its target, and
# fails when it grows past the ceiling (a regression, not the target).
#   check-stub-size.sh STUB TARGET CEILING
stub=$1 target=$2 ceiling=$3
size=$(stat -c %s "$stub")
echo "setup.exe without its archive: $size bytes (target $target, ceiling $ceiling)"
[ "$size" -le "$target" ] || echo "above the target by $((size - target)) bytes"
[ "$size" -le "$ceiling" ]
