#!/bin/sh
# Makes a delay-import library of a Windows DLL: a program linked with it
# loads the DLL at its first call into it, not as it starts. It offers every
# function that the toolchain's own import library of the DLL offers, so no
# list of names is kept by hand. The Windows build links the window's DLLs so
# (cmake/windows.cmake).
# Usage: delay-import-lib.sh NM DLLTOOL IMPORT_LIBRARY.a DLL_NAME OUTPUT.a
set -eu
nm=$1
dlltool=$2
import=$3
dll=$4
output=$5

# An import library names each function twice: as the call's thunk and as
# __imp_ and the name, its slot in the import table.
names=$("$nm" "$import" | sed -n 's/^.* I __imp_//p' | sort -u)
[ -n "$names" ] || { echo "delay-import-lib.sh: no function found in $import" >&2; exit 1; }
{
  echo "LIBRARY $dll"
  echo "EXPORTS"
  echo "$names"
} >"$output.def"
"$dlltool" --input-def "$output.def" --output-delaylib "$output"
