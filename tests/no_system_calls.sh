#!/bin/sh
# Fails when the conversion's own code (tests aside) includes a system header
# or calls the system: all of that goes through files/. <sys/platform/x86.h>
# is no call: the C library's record of what the processor has.
# Usage: no_system_calls.sh CONVERSION_FOLDER
set -u
found=$(grep -rnE '#include <(unistd|fcntl|signal|dirent|dlfcn|windows)\.h>|#include <sys/|::(open|read|write|close|stat|fstat|mmap|pread|rename|unlink)\(' \
  --include='*.h' --include='*.cc' --exclude='*_test.cc' --exclude='test_support.h' "$1")
status=$?
[ $status -le 1 ] || { echo "no_system_calls: grep failed on $1" >&2; exit 2; }
found=$(printf '%s\n' "$found" | grep -v '#include <sys/platform/x86\.h>')
[ -z "$found" ] || { echo "system calls in the conversion:"; echo "$found"; exit 1; }
