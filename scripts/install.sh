#!/bin/sh
# make install and make uninstall. Installing records, in the build folder,
# every file it put under DESTDIR+PREFIX and every folder it had to make
# there; uninstalling removes exactly those files, then those folders where
# they are empty, and nothing else: a file of the user's own beside them
# stays, and so does any folder that was there before.
#
# The record is one file a destination, BUILD/install-manifests/N.txt, whose
# first line names the destination; installing again into the same place adds
# to it, so that the files of an older install go too. CMake's own
# install_manifest.txt is not used: every `cmake --install` of the build
# folder (make package, the install test) writes it over.
#
# Usage: install.sh install|uninstall CMAKE BUILD_FOLDER [PREFIX]
# PREFIX defaults to the build's CMAKE_INSTALL_PREFIX; DESTDIR is read from
# the environment, as cmake --install reads it.
set -eu
action=$1
cmake=$2
build=$3
prefix=${4:-}
[ -n "$prefix" ] || prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
[ -n "$prefix" ] || { echo "install.sh: no PREFIX, and no configured build in $build" >&2; exit 1; }
case $prefix in /*) ;; *) prefix=$(pwd)/$prefix ;; esac
prefix=${prefix%/}
destdir=${DESTDIR:-}
destdir=${destdir%/}
root=$destdir$prefix
records=$build/install-manifests
record=$records/$(printf '%s' "$root" | cksum | cut -d ' ' -f 1).txt
header="# ibconv installed into $root"

# The record's entries: "f PATH" for a file, "d PATH" for a folder made.
entries() { [ -f "$record" ] && [ "$(head -n 1 "$record")" = "$header" ] && tail -n +2 "$record"; }

case $action in
install)
  [ -f "$build/cmake_install.cmake" ] || { echo "install.sh: no build in $build" >&2; exit 1; }
  # What the install puts where, from a staged install of the same prefix:
  # its folders that are not there yet are the ones it makes.
  stage=$(mktemp -d)
  trap 'rm -rf "$stage"' EXIT
  DESTDIR=$stage "$cmake" --install "$build" --prefix "$prefix" >/dev/null
  new=$stage/new
  {
    entries || true
    (cd "$stage$prefix" && find . -mindepth 1 -type d) | sed 's|^\.||' | while IFS= read -r folder; do
      [ -e "$root$folder" ] || printf 'd %s\n' "$root$folder"
    done
    (cd "$stage$prefix" && find . ! -type d) | sed 's|^\.||' | while IFS= read -r file; do
      printf 'f %s\n' "$root$file"
    done
  } | LC_ALL=C sort -u > "$new"
  # Recorded first, so that an install that fails half-way can be undone too.
  mkdir -p "$records"
  { printf '%s\n' "$header"; cat "$new"; } > "$record"
  "$cmake" --install "$build" --prefix "$prefix"
  ;;
uninstall)
  if ! entries >/dev/null; then
    echo "install.sh: $build holds no record of an install into $root (make install PREFIX=... DESTDIR=... from this build folder)" >&2
    exit 1
  fi
  entries | sed -n 's/^f //p' | while IFS= read -r file; do
    if [ -f "$file" ] || [ -L "$file" ]; then
      rm -f "$file"
      echo "-- Removed: $file"
    fi
  done
  # The deepest folders first; rmdir leaves one that still holds anything.
  entries | sed -n 's/^d //p' | LC_ALL=C sort -r | while IFS= read -r folder; do
    if [ -d "$folder" ] && rmdir "$folder" 2>/dev/null; then echo "-- Removed: $folder/"; fi
  done
  rm -f "$record"
  ;;
*)
  echo "usage: install.sh install|uninstall CMAKE BUILD_FOLDER [PREFIX]" >&2
  exit 2
  ;;
esac
