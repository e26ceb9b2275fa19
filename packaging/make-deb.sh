#!/bin/sh
# Builds BUILD_FOLDER/ibconv_VERSION-REVISION_ARCH.deb from a staged `cmake
# --install` under /usr: the program, the window's program and module, the desktop entry,
# the icons and the manual page, in one package, with the copyright file
# (packaging/copyright) and a Debian changelog, as lintian wants them. The
# binaries come hardened from the release build (cmake/hardening.cmake).
#
# Dependencies come from the binaries (dpkg-shlibdeps; ibconv is static, and
# needs none): the window program's are Depends, and so are the compiler's runtimes the module needs; the rest of
# the window module's (Qt) are Recommends, with the Qt platform
# plugins, which Qt loads at run time where dpkg-shlibdeps cannot see them.
# `ibconv` links no Qt library and converts scripts without it; apt installs
# Recommends by default, so a desktop gets the window, and
# --no-install-recommends gives a command line without Qt.
#
# Usage: make-deb.sh CMAKE BUILD_FOLDER VERSION
set -eu
cmake=$1
build=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
# The package's own revision of the program's VERSION.
version=$3-${IBCONV_DEB_REVISION:-1}
maintainer=${IBCONV_DEB_MAINTAINER:-"ibconv maintainers <maintainers@users.noreply.c-seed-ff596ef5.example>"}
# The changelog's date: SOURCE_DATE_EPOCH where set, else the last commit's,
# so that a build of the same commit gives the same package.
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$here" log -1 --format=%ct 2>/dev/null || date +%s)}

# Packages are built hardened only (cmake/hardening.cmake).
grep -qx 'IBCONV_HARDENED:INTERNAL=ON' "$build/CMakeCache.txt" || {
  echo "make-deb: $build is not a hardened release build (CMAKE_BUILD_TYPE=Release, dpkg-buildflags from dpkg-dev)" >&2
  exit 1
}

umask 022
arch=$(dpkg --print-architecture)
deb=$build/ibconv_${version}_${arch}.deb
# dpkg-shlibdeps works in a Debian source layout: debian/control beside
# debian/PACKAGE, the staged files.
work=$build/deb
root=$work/debian/ibconv
rm -rf "$work"
rm -f "$build"/ibconv_*.deb
mkdir -p "$work/debian"
printf 'Source: ibconv\n\nPackage: ibconv\nArchitecture: any\n' > "$work/debian/control"

DESTDIR=$root "$cmake" --install "$build" --prefix /usr --strip >/dev/null
gzip -9n "$root/usr/share/man/man1/ibconv.1"
doc=$root/usr/share/doc/ibconv
mkdir -p "$doc"
cp "$here/copyright" "$doc/copyright"
cat > "$doc/changelog.Debian" <<CHANGELOG
ibconv ($version) unstable; urgency=medium

  * Package of ibconv ${version%-*}.

 -- $maintainer  $(LC_ALL=C date -u -R -d "@$epoch")
CHANGELOG
gzip -9n "$doc/changelog.Debian"
install -D -m 0644 "$here/lintian-overrides" "$root/usr/share/lintian/overrides/ibconv"

module=usr/lib/ibconv/libibconv-window.so
window=usr/lib/ibconv/ibconv-window
for binary in usr/bin/ibconv "$window" "$module"; do
  [ -f "$root/$binary" ] || { echo "make-deb: no $binary staged" >&2; exit 1; }
done
# What strip leaves that a package needs no more: the compilers' notes.
for binary in "$root/usr/bin/ibconv" "$root/$window" "$root/$module"; do
  objcopy --remove-section=.comment --remove-section=.note "$binary"
done
# It finds the package's root by its DEBIAN folder.
mkdir "$root/DEBIAN"
substvars=$(cd "$work" && dpkg-shlibdeps -O -e"debian/ibconv/$window" \
  -dRecommends -e"debian/ibconv/$module")
field() { printf '%s\n' "$substvars" | sed -n "s/^shlibs:$1=//p"; }
depends=$(field Depends)
recommends=$(field Recommends)
# The compiler's runtimes the module needs (the shared C++ runtime and
# libgcc's) are Depends: apt itself needs both, so they cost no install, and a
# binary's C++ runtime belongs among the package's dependencies.
runtimes=$(printf '%s\n' "$recommends" | tr ',' '\n' | sed 's/^ *//' | grep -E '^(libstdc\+\+|libgcc-s)[0-9]' | paste -sd, - | sed 's/,/, /g')
recommends=$(printf '%s\n' "$recommends" | tr ',' '\n' | sed 's/^ *//' | grep -vE '^(libstdc\+\+|libgcc-s)[0-9]' | paste -sd, - | sed 's/,/, /g')
[ -z "$runtimes" ] || depends="$depends, $runtimes"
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
