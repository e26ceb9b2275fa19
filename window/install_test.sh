#!/bin/sh
# Installs the build into a fresh prefix and checks what a Linux desktop needs
# there: the program, its window module (which the installed program must
# find), the desktop entry, the icons and the manual page.
# Usage: install_test.sh CMAKE BUILD_FOLDER
set -eu
cmake=$1
build=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

"$cmake" --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "install_test: $*" >&2; exit 1; }

for file in bin/ibconv share/applications/ibconv.desktop share/man/man1/ibconv.1 \
    share/icons/hicolor/scalable/apps/ibconv.svg \
    share/icons/hicolor/16x16/apps/ibconv.png \
    share/icons/hicolor/32x32/apps/ibconv.png \
    share/icons/hicolor/48x48/apps/ibconv.png \
    share/icons/hicolor/256x256/apps/ibconv.png; do
  [ -f "$prefix/$file" ] || fail "$file not installed"
done
module=$(find "$prefix" -name libibconv-window.so)
[ -n "$module" ] || fail "libibconv-window.so not installed"
case $module in "$prefix"/lib*/ibconv/libibconv-window.so) ;; *) fail "module at $module" ;; esac
# The window's program, which ibconv becomes to show it, beside the module.
[ -x "$(dirname "$module")/ibconv-window" ] || fail "ibconv-window not installed beside $module"

# The entry starts the window: no file argument, which would convert in place.
entry=$prefix/share/applications/ibconv.desktop
grep -qx 'Exec=ibconv' "$entry" || fail "desktop entry must run plain ibconv"
grep -qx 'Icon=ibconv' "$entry" || fail "desktop entry names another icon"
grep -qx 'Type=Application' "$entry" || fail "desktop entry is no application"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$entry"; fi

# The installed program finds the installed module (not the build's): with a
# display no server answers, it gets as far as Qt and says so.
status=0
errors=$(env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:59999 "$prefix/bin/ibconv" 2>&1) || status=$?
[ "$status" -eq 2 ] || fail "installed ibconv exited $status: $errors"
case $errors in
  *"not found in"*) fail "installed ibconv did not find its module: $errors" ;;
  *"cannot open the window: "*) ;;
  *) fail "unexpected output: $errors" ;;
esac
echo "install_test: installed layout in order"
