#!/bin/sh
# Installs the Debian packages that building and testing ibconv needs, skipping
# those already present. Runs apt-get through sudo when not root.
set -eu

# qt6-base-dev: the window's Qt 6 Widgets; qt6-qpa-plugins: the platform
# plugins it draws through (the desktop's, and offscreen for the tests).
# libbenchmark-dev: the micro-benchmarks, built with everything else; time:
# /usr/bin/time, which `make bench` reads peak memory from.
packages="cmake g++ make pkg-config libgtest-dev qt6-base-dev qt6-qpa-plugins libbenchmark-dev time"
# groff-base: the manual page's test formats it with groff; desktop-file-utils:
# desktop-file-validate, run on the desktop entry by the install tests;
# dpkg-dev: dpkg-shlibdeps, which works out the package's dependencies (make
# package); man-db: man, with which the package test finds the installed page.
packages="$packages groff-base desktop-file-utils dpkg-dev man-db"
# strace: the save tests inject the failures that are otherwise hard to reach
# (an ACL the disk has no room for, a file system that cannot swap names);
# passwd and util-linux: groupadd and setpriv, for a run as a group member.
packages="$packages strace passwd util-linux"
# make fuzz: clang and its runtimes (libFuzzer, the sanitizers).
packages="$packages clang libclang-rt-14-dev"
# `install-deps.sh windows`, for make windows and make test-windows: the
# mingw-w64 cross compiler (posix threads: the win32 model has no
# std::thread), Wine to run the tests, and GoogleTest's source to build it
# for Windows; for the window's tests, a private X display (xvfb), a user's
# pointer and keys (xdotool) and pictures of the screen (imagemagick's
# import); zip for make package-windows. Kept apart, so that the Linux build
# needs no Wine.
if [ "${1:-}" = windows ]; then
  packages="cmake make g++-mingw-w64-x86-64-posix wine64 googletest xvfb xdotool imagemagick zip"
fi

missing=""
for package in $packages; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $package"
  fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
echo "Installing:$missing"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
