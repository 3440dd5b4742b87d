#!/usr/bin/env bash
# zoak against archives made by an independent builder, its exit codes and
# messages, and extraction that must stay inside its folder.
#   zoak_cli_test.sh WORKDIR ZOAK [WRAPPER...]
set -u
work=$1; shift
zoak=("$@")
here=$(cd "$(dirname "$0")" && pwd)
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }
expect() {  # code message-substring command...
  local code=$1 msg=$2; shift 2
  "$@" >"$work/out" 2>"$work/err"
  local rc=$?
  [ "$rc" -eq "$code" ] || fail "$* exited $rc, not $code: $(cat "$work/err")"
  [ -z "$msg" ] || grep -qF -- "$msg" "$work/err" || fail "$*: stderr lacks '$msg': $(cat "$work/err")"
}

rm -rf "$work" && mkdir -p "$work/src/sub" && cd "$work" || exit 1
python3 - <<'PY'
import random
r = random.Random(7)
open("src/text.txt", "w").write("".join("line %d: %s\n" % (i, "abc" * (i % 9)) for i in range(2000)))
open("src/random.bin", "wb").write(bytes(r.randrange(256) for _ in range(30000)))
open("src/runs.bin", "wb").write(b"\x94" * 300 + b"x" * 1000 + b"\x00" * 9000 + b"yyy" + b"\x94\x05")
open("src/sub/empty.dat", "wb").write(b"")
open("src/sub/one.bin", "wb").write(b"\x94")
PY
names=(text.txt random.bin runs.bin 'sub\empty.dat' 'sub\one.bin')
files=(src/text.txt src/random.bin src/runs.bin src/sub/empty.dat src/sub/one.bin)
specs=()
for i in "${!names[@]}"; do specs+=("${names[$i]}=${files[$i]}"); done

# Archives of another maker, expanded byte for byte.
for method in NON RLE; do
  for key in 0 0x1234ABCD; do
    a=$work/$method-$key.zoak
    python3 "$here/mkzoak.py" "$a" $method --key $key "${specs[@]}" || fail "mkzoak $method"
    expect 0 "" "${zoak[@]}" test "$a" --key $key
    rm -rf "$work/x"
    expect 0 "" "${zoak[@]}" extract "$a" "$work/x" --key $key
    for i in "${!names[@]}"; do
      cmp -s "${files[$i]}" "$work/x/${names[$i]//\\//}" || fail "$method key $key: ${names[$i]} differs"
    done
  done
done

# Errors: the engine's message and exit 1; usage errors exit 2.
a=$work/RLE-0x1234ABCD.zoak
expect 1 "File locked -- valid key required" "${zoak[@]}" test "$a"
expect 1 "File locked -- valid key required" "${zoak[@]}" extract "$a" "$work/y" --key 5
printf 'ZOAK\033LZH\0\0\0\0\1\0\0\0\0\0\0\0\0' >"$work/bad.zoak"; head -c 40 /dev/zero >>"$work/bad.zoak"
expect 1 "Can't recognize compressed file header" "${zoak[@]}" list "$work/bad.zoak"
printf 'ZOAK\032lzh\0\0\0\0\1\0\0\0\0\0\0\0\0' >"$work/bad.zoak"; head -c 40 /dev/zero >>"$work/bad.zoak"
expect 1 'Unrecognized compression method: "lzh" in header' "${zoak[@]}" test "$work/bad.zoak"
expect 2 "usage" "${zoak[@]}"
expect 2 "usage" "${zoak[@]}" test
expect 2 "usage" "${zoak[@]}" test "$a" --key 12x
expect 2 "usage" "${zoak[@]}" pack --method zip "$work/p.zoak" src/text.txt
expect 2 "usage" "${zoak[@]}" frobnicate

# Our own pack, read back; keys in decimal and hexadecimal are the same key.
(cd src && "${zoak[@]}" pack --method rle --key 0x10 "$work/own.zoak" text.txt sub/one.bin >/dev/null) || fail "pack"
expect 0 "" "${zoak[@]}" test "$work/own.zoak" --key 16
"${zoak[@]}" list "$work/own.zoak" >"$work/list" 2>&1 || fail "list"
grep -q '^Name .*Method .*Size .*Stored .*Date .*Attr .*Locked' "$work/list" || fail "list header: $(head -1 "$work/list")"
grep -qF 'sub\one.bin' "$work/list" || fail "list lacks sub\\one.bin"
grep -q 'text.txt .*RLE .* yes' "$work/list" || fail "list row: $(grep text.txt "$work/list")"

# Hostile names: nothing lands outside the folder.
echo secret >"$work/src/payload"
for name in '..\escaped.txt' 'a\..\..\escaped.txt' '\escaped.txt' "\\$work/escaped.txt"; do
  python3 "$here/mkzoak.py" "$work/evil.zoak" NON "ok.txt=src/text.txt" "$name=src/payload"
  rm -rf "$work/box"
  expect 1 "Cannot create file" "${zoak[@]}" extract "$work/evil.zoak" "$work/box"
  [ -e "$work/escaped.txt" ] || [ -e /escaped.txt ] && fail "'$name' escaped"
  rm -f "$work/escaped.txt"
done

[ "$fails" -eq 0 ] && echo "all zoak checks passed"
exit $((fails > 0))
