#!/bin/sh
# make install then make uninstall (scripts/install.sh, which both run):
# uninstalling leaves none of the installed files and none of the folders
# the install made, with PREFIX alone and with DESTDIR; the user's own files
# stay, even in a folder the install made, and so do folders that were there
# before; a second install over the first is undone whole; with no record of
# an install there, nothing is removed and it fails.
# Usage: uninstall_test.sh CMAKE BUILD_FOLDER
set -eu
cmake=$1
build=$2
here=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() { echo "uninstall_test: $*" >&2; exit 1; }
install() { sh "$here/scripts/install.sh" install "$cmake" "$build" "$1" >/dev/null; }
uninstall() { sh "$here/scripts/install.sh" uninstall "$cmake" "$build" "$1" >/dev/null; }
# Everything under a folder, files and folders, one a line.
tree() { (cd "$1" && find . -mindepth 1 | LC_ALL=C sort); }

# Into a prefix that holds folders and files of the user's already; an empty
# folder too, as Debian's /usr/local/bin is.
prefix=$scratch/prefix
mkdir -p "$prefix/bin" "$prefix/lib"
echo mine > "$prefix/bin/mine"
echo notes > "$prefix/notes.txt"
before=$(tree "$prefix")
install "$prefix"
[ -x "$prefix/bin/ibconv" ] || fail "make install put no bin/ibconv in $prefix"
# A file the user puts in a folder that the install made stays, with its folder.
echo page > "$prefix/share/man/man1/other.1"
uninstall "$prefix"
after=$(tree "$prefix")
expected=$(printf '%s\n%s\n' "$before" "./share ./share/man ./share/man/man1 ./share/man/man1/other.1" |
  tr ' ' '\n' | LC_ALL=C sort)
[ "$after" = "$expected" ] || fail "after uninstall $prefix holds:
$after
instead of:
$expected"
[ "$(cat "$prefix/bin/mine")" = mine ] || fail "uninstall changed the user's bin/mine"
rm -r "$prefix/share"

# Installed twice, a file of the first install gone by hand: undone whole.
install "$prefix"
install "$prefix"
rm "$prefix/share/applications/ibconv.desktop"
uninstall "$prefix"
[ "$(tree "$prefix")" = "$before" ] || fail "after two installs and an uninstall $prefix holds: $(tree "$prefix")"

# Staged under DESTDIR: the files go under DESTDIR+PREFIX, and so does the
# uninstall, given the same two.
destdir=$scratch/stage
mkdir "$destdir"
DESTDIR=$destdir install /usr/local
[ -x "$destdir/usr/local/bin/ibconv" ] || fail "make install DESTDIR=$destdir put no usr/local/bin/ibconv there"
[ -z "$(find "$destdir" -type f ! -path "$destdir/usr/local/*")" ] || fail "DESTDIR install wrote outside DESTDIR+PREFIX"
uninstall "$prefix" 2>/dev/null && fail "uninstall of $prefix, with no install there, succeeded"
DESTDIR=$destdir uninstall /usr/local
left=$(find "$destdir" ! -type d)
[ -z "$left" ] || fail "after uninstall DESTDIR holds: $left"

# No record: nothing removed, and it says so.
other=$scratch/other
mkdir -p "$other/bin"
echo not-ours > "$other/bin/ibconv"
status=0
message=$(sh "$here/scripts/install.sh" uninstall "$cmake" "$build" "$other" 2>&1) || status=$?
[ "$status" -ne 0 ] || fail "uninstall with no record exited 0"
case $message in *"no record of an install into $other"*) ;; *) fail "uninstall with no record said: $message" ;; esac
[ "$(cat "$other/bin/ibconv")" = not-ours ] || fail "uninstall with no record removed $other/bin/ibconv"

echo "uninstall_test: uninstall removes what install put and nothing else"
