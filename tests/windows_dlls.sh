#!/bin/sh
# Fails when the Windows program imports a DLL that is not Windows' own (a C++
# runtime or thread library, say, which a static link builds in), or loads
# more than the kernel and the C runtime as it starts: the window's DLLs are
# delay-loaded, at the window's first call into them (cmake/windows.cmake),
# since loading them made every batch run slower; or when it takes memchr or
# memcpy from the C runtime rather than its own (app/memory_functions_win32.cc).
# Usage: windows_dlls.sh PROGRAM.exe
set -u
dlls=$(x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p') || exit 2
[ -n "$dlls" ] || { echo "no DLL listed for $1"; exit 2; }
echo "$dlls"
others=$(echo "$dlls" | grep -viE '^(kernel32|user32|gdi32|comctl32|comdlg32|advapi32|shell32|ole32|ws2_32|msvcrt|api-ms-win-[a-z0-9-]+)\.dll$')
[ -z "$others" ] || { echo "DLLs not Windows' own: $others"; exit 1; }
at_start=$(echo "$dlls" | grep -viE '^(kernel32|msvcrt)\.dll$')
[ -z "$at_start" ] || { echo "loaded as the program starts, not delay-loaded: $at_start"; exit 1; }
from_runtime=$(x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^[[:space:]]*[0-9a-f]*[[:space:]]*[0-9]*[[:space:]]*\(memchr\|memcpy\)$/\1/p')
[ -z "$from_runtime" ] || { echo "taken from the C runtime, not its own:" $from_runtime; exit 1; }
