#!/bin/sh
# Installs the Debian packages that ibconv needs, skipping those already
# present; as root, or through sudo when there is one.
# Usage: install-deps.sh [run | test | windows]
#   run      building and running the program and its window (make run)
#   test     that, and what the tests, the package, the fuzzers and the
#            benchmarks need (make test, make package, make fuzz, make bench)
#   windows  the Windows build and its tests under Wine (make windows)
set -eu

# The program and its window: the compiler and CMake; qt6-base-dev: the
# window's Qt 6 Widgets; qt6-qpa-plugins: the platform plugins it draws
# through (the desktop's, and offscreen for the tests); dpkg-dev:
# dpkg-buildflags, the release build's hardening flags (and dpkg-shlibdeps,
# which works out the package's dependencies).
run="cmake g++ make pkg-config qt6-base-dev qt6-qpa-plugins dpkg-dev"
# The tests: GoogleTest; groff-base: the manual page's test formats it with
# groff; desktop-file-utils: desktop-file-validate, run on the desktop entry
# by the install tests; man-db: man, with which the package test finds the
# installed page; lintian, which checks the package. The benchmarks, built
# with the tests: libbenchmark-dev, and time (/usr/bin/time, which `make
# bench` reads peak memory from). make fuzz: clang and its runtimes
# (libFuzzer, the sanitizers). strace: the save tests inject the failures
# that are otherwise hard to reach (an ACL the disk has no room for, a file
# system that cannot swap names); passwd and util-linux: groupadd and
# setpriv, for a run as a member of a file's group; acl: setfacl, for a
# folder whose default ACL its new files inherit.
test="$run libgtest-dev groff-base desktop-file-utils man-db lintian libbenchmark-dev time clang libclang-rt-14-dev"
test="$test strace passwd util-linux acl"
# The engine tests run the converted scripts on Firebird, a descendant of IB:
# firebird3.0-utils gives isql-fb, and firebird3.0-server-core the embedded
# engine it needs to open a database file with no server (only recommended by
# the utils, so named here; without it isql-fb looks for a server instead).
test="$test firebird3.0-utils firebird3.0-server-core"
# make windows and make test-windows: the mingw-w64 cross compiler (posix
# threads: the win32 model has no std::thread), Wine to run the tests, and
# GoogleTest's source to build it for Windows; for the window's tests, a
# private X display (xvfb), a user's pointer and keys (xdotool) and pictures
# of the screen (imagemagick's import); zip for make package-windows. Kept
# apart, so that the Linux build needs no Wine.
windows="cmake make g++-mingw-w64-x86-64-posix wine64 googletest xvfb xdotool imagemagick zip"

case ${1:-test} in
  run) packages=$run ;;
  test) packages=$test ;;
  windows) packages=$windows ;;
  *) echo "usage: install-deps.sh [run | test | windows]" >&2; exit 2 ;;
esac

missing=""
for package in $packages; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $package"
  fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  sudo=""
elif command -v sudo >/dev/null; then
  sudo="sudo"
else
  echo "install-deps.sh: these packages are missing:$missing" >&2
  echo "install them as root (apt-get install$missing), or install sudo" >&2
  exit 1
fi
echo "Installing:$missing"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
