#!/usr/bin/env bash
# Checks that each shipped program is a PE32 (i686) executable that imports
# nothing but Windows' own DLLs, and prints its size.
set -u
system_dlls='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comctl32|comdlg32|msvcrt|uuid|shlwapi|version|ws2_32|winmm|imm32|rpcrt4)\.dll$'
status=0
for exe in "$@"; do
  fmt=$(i686-w64-mingw32-objdump -f "$exe" | sed -n 's/.*file format //p')
  if [ "$fmt" != pei-i386 ]; then echo "$exe: format $fmt, not pei-i386"; status=1; fi
  for dll in $(i686-w64-mingw32-objdump -p "$exe" | sed -n 's/.*DLL Name: //p'); do
    echo "$dll" | tr A-Z a-z | grep -Eq "$system_dlls" || { echo "$exe: imports $dll"; status=1; }
  done
  echo "$(basename "$exe"): $(stat -c %s "$exe") bytes, $fmt"
done
exit $status
