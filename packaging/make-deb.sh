#!/bin/sh
# Builds BUILD_FOLDER/ibconv_VERSION_ARCH.deb from a staged `cmake --install`
# under /usr: the program, the window module, the desktop entry, the icons
# and the manual page, in one package.
#
# Dependencies come from the binaries (dpkg-shlibdeps): the program's are
# Depends; the window module's (Qt) are Recommends, with the Qt platform
# plugins, which Qt loads at run time where dpkg-shlibdeps cannot see them.
# `ibconv` links no Qt library and converts scripts without it; apt installs
# Recommends by default, so a desktop gets the window, and
# --no-install-recommends gives a command line without Qt.
#
# Usage: make-deb.sh CMAKE BUILD_FOLDER VERSION
set -eu
cmake=$1
build=$(cd "$2" && pwd)
version=$3
maintainer=${IBCONV_DEB_MAINTAINER:-"ibconv maintainers <maintainers@users.noreply.c-seed-ff596ef5.example>"}

umask 022
arch=$(dpkg --print-architecture)
deb=$build/ibconv_${version}_${arch}.deb
# dpkg-shlibdeps works in a Debian source layout: debian/control beside
# debian/PACKAGE, the staged files.
work=$build/deb
root=$work/debian/ibconv
rm -rf "$work" "$deb"
mkdir -p "$work/debian"
printf 'Source: ibconv\n\nPackage: ibconv\nArchitecture: any\n' > "$work/debian/control"

DESTDIR=$root "$cmake" --install "$build" --prefix /usr --strip >/dev/null
gzip -9n "$root/usr/share/man/man1/ibconv.1"

module=usr/lib/ibconv/libibconv-window.so
[ -f "$root/usr/bin/ibconv" ] || { echo "make-deb: no usr/bin/ibconv staged" >&2; exit 1; }
[ -f "$root/$module" ] || { echo "make-deb: no $module staged" >&2; exit 1; }
# It finds the package's root by its DEBIAN folder.
mkdir "$root/DEBIAN"
substvars=$(cd "$work" && dpkg-shlibdeps -O -e"debian/ibconv/usr/bin/ibconv" \
  -dRecommends -e"debian/ibconv/$module")
field() { printf '%s\n' "$substvars" | sed -n "s/^shlibs:$1=//p"; }
depends=$(field Depends)
recommends=$(field Recommends)
[ -n "$depends" ] || { echo "make-deb: dpkg-shlibdeps found no Depends: $substvars" >&2; exit 1; }
case $recommends in
  *libqt6widgets6*) ;;
  *) echo "make-deb: the window module's Recommends lack Qt Widgets: $substvars" >&2; exit 1 ;;
esac

(cd "$root" && find usr -type f | LC_ALL=C sort | xargs md5sum) > "$root/DEBIAN/md5sums"
cat > "$root/DEBIAN/control" <<CONTROL
Package: ibconv
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $(du -sk --exclude=DEBIAN "$root" | cut -f1)
Depends: $depends
Recommends: $recommends, qt6-qpa-plugins
Section: database
Priority: optional
Description: convert IB 4 database-definition scripts for IB 5.11
 ibconv rewrites the foreign-key clauses of SQL database-definition scripts
 written for the IB 4 database server into the form IB 5.11 accepts, and
 their restrict actions into No Action; every other byte is kept, and every
 line ends in CR LF. It converts a script in place or into a new file,
 shows the changes first as a unified diff (--diff), and never leaves a
 half-written file in place of a good one.
 .
 With no script it opens a window (Qt 6) to pick, convert and save one.
 The command line works without Qt, so the Qt libraries are only
 recommended.
CONTROL
chmod 0755 "$root" "$root/DEBIAN"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "Built $deb"
