#!/bin/bash
# Checks build/ibconv_*.deb (make package) with lintian --pedantic -I -E,
# which must report no tag; then installs it as a system package and checks it as a
# user finds it: ibconv --version, a conversion of the example and its
# --diff, the window module found beside Qt, the manual page (man -w, and
# formatted without a warning), the desktop entry (desktop-file-validate).
# Then it removes the package with apt-get remove and checks that none of
# its files is left.
#
# For CI (.ci/run) and other machines that may change: it runs as root and
# installs and removes system packages, so it is not part of make test.
# Usage: bash scripts/package-test.sh [BUILD_FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

say() { echo "package-test: $*"; }
fail() { echo "package-test: FAILED: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || fail "run as root, on a machine that may change: it installs and removes ibconv"
shopt -s nullglob
debs=("$build"/ibconv_*.deb)
[ "${#debs[@]}" -eq 1 ] || fail "want one $build/ibconv_*.deb (make package), found ${#debs[@]}"
deb=$(realpath "${debs[0]}")
version=$(dpkg-deb -f "$deb" Version)
upstream=${version%-*}  # the program's own version, without the package's revision
built_ibconv=$(realpath "$build/ibconv")

installed() { dpkg-query -W -f='${db:Status-Abbrev}' ibconv 2>/dev/null | grep -q '^.i'; }
installed && fail "ibconv is installed already, and this test would remove it (apt-get purge ibconv first)"

# lintian, man-db, desktop-file-utils (nothing to do when make test ran first).
sh scripts/install-deps.sh test

export DEBIAN_FRONTEND=noninteractive
# Waits for another apt or dpkg to finish rather than failing at once.
apt=(apt-get -y -q -o DPkg::Lock::Timeout=600)

scratch=$(mktemp -d)
cleanup() {
  local status=$?
  if installed; then
    echo "package-test: purging ibconv after the failure" >&2
    "${apt[@]}" purge ibconv >/dev/null || true
  fi
  rm -rf "$scratch"
  exit "$status"
}
trap cleanup EXIT

# lintian as an ordinary user (as root it warns about that), on a copy of the
# package in a folder anyone may enter, with every tag shown (pedantic,
# information and experimental too): any tag fails. The overrides
# (packaging/lintian-overrides) hold only tags that are false for ibconv.
chmod 0755 "$scratch"
cp "$deb" "$scratch/"
status=0
report=$(cd "$scratch" && setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$scratch" \
  lintian --pedantic -I -E --fail-on error,warning,info,pedantic,experimental \
  "$scratch/$(basename "$deb")" 2>&1) || status=$?
[ -z "$report" ] || printf '%s\n' "$report"
[ "$status" -eq 0 ] || fail "lintian reports tags (exit status $status)"
[ -z "$report" ] || fail "lintian reports tags"
rm "$scratch/$(basename "$deb")"
say "lintian --pedantic -I -E: no tag"

# What the package holds, read from the .deb itself.
dpkg-deb -x "$deb" "$scratch/contents"
files=$(cd "$scratch/contents" && find . ! -type d | sed 's|^\.||' | LC_ALL=C sort)
folders=$(cd "$scratch/contents" && find . -mindepth 1 -type d | sed 's|^\.||' | LC_ALL=C sort -r)
page=/usr/share/man/man1/ibconv.1.gz
module=/usr/lib/ibconv/libibconv-window.so
entry=/usr/share/applications/ibconv.desktop
for file in /usr/bin/ibconv "$module" "$entry" "$page" \
    /usr/share/doc/ibconv/copyright /usr/share/doc/ibconv/changelog.Debian.gz \
    /usr/share/icons/hicolor/{16x16,32x32,48x48,256x256}/apps/ibconv.png \
    /usr/share/icons/hicolor/scalable/apps/ibconv.svg; do
  grep -qxF "$file" <<<"$files" || fail "the package lacks $file"
done
depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
case $depends in *qt*) fail "Qt among the Depends: $depends" ;; esac
for package in libqt6widgets6 qt6-qpa-plugins; do
  grep -qw "$package" <<<"$recommends" || fail "Recommends lack $package: $recommends"
done
say "$(basename "$deb"): $(wc -l <<<"$files") files; Depends: $depends; Recommends: $recommends"

# Trimmed images (Debian's slim containers) keep no manual pages: a
# path-exclude in /etc/dpkg/dpkg.cfg.d/ drops /usr/share/man from every
# package. This package's page is let in, so that it is tested installed.
excludes=$(grep -hs '^path-exclude' /etc/dpkg/dpkg.cfg /etc/dpkg/dpkg.cfg.d/* || true)
[ -z "$excludes" ] || say "dpkg excludes here: $(tr '\n' ' ' <<<"$excludes")(the page is included)"

say "apt-get install $deb"
"${apt[@]}" -o "DPkg::Options::=--path-include=$page" install "$deb"
installed || fail "dpkg does not list ibconv as installed"
[ "$(dpkg-query -W -f='${Version}' ibconv)" = "$version" ] || fail "installed version is not $version"
listed=$(dpkg-query -L ibconv)
while IFS= read -r file; do
  [ -e "$file" ] || [ -L "$file" ] || fail "$file not installed"
  grep -qxF "$file" <<<"$listed" || fail "dpkg does not list $file"
done <<<"$files"

# The installed program, by its full path: a `make install` in /usr/local
# may come first on PATH.
ibconv=/usr/bin/ibconv
expected_version=$(printf 'ibconv %s\nCopyright the ibconv authors\nLicense: MIT' "$upstream")
[ "$("$ibconv" --version)" = "$expected_version" ] || fail "ibconv --version says: $("$ibconv" --version)"
ldd "$ibconv" | grep -q Qt && fail "the installed ibconv links Qt"

# A conversion of the example, into a new file and in place: what the built
# program gives, and different from the script.
"$built_ibconv" examples/orders.sql "$scratch/expected.sql"
! cmp -s examples/orders.sql "$scratch/expected.sql" || fail "the conversion left the example as it was"
"$ibconv" examples/orders.sql "$scratch/converted.sql"
cmp "$scratch/expected.sql" "$scratch/converted.sql" || fail "the installed ibconv converts otherwise"
cp examples/orders.sql "$scratch/orders.sql"
"$ibconv" "$scratch/orders.sql"
cmp "$scratch/expected.sql" "$scratch/orders.sql" || fail "the installed ibconv converts otherwise in place"
# --diff of the example, as the tests expect it; exit status 1: changes.
cp examples/orders.sql "$scratch/orders.sql"
status=0
(cd "$scratch" && "$ibconv" --diff orders.sql > diff.txt) || status=$?
[ "$status" -eq 1 ] || fail "ibconv --diff exited $status"
diff -u tests/fixtures/orders.diff "$scratch/diff.txt" || fail "ibconv --diff prints otherwise"
say "ibconv $upstream converts examples/orders.sql as built, --diff as expected"

# The window: the program finds the installed module and it loads with its
# Qt; with a display that no server answers, it gets as far as Qt and says
# so (exit status 2).
ldd "$module" | grep 'not found' && fail "$module misses libraries"
status=0
errors=$(cd "$scratch" && env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:59999 "$ibconv" 2>&1) || status=$?
[ "$status" -eq 2 ] || fail "ibconv with no display server exited $status: $errors"
case $errors in
  *"not found in"*) fail "ibconv did not find its module: $errors" ;;
  *"cannot open the window: "*) ;;
  *) fail "ibconv with no display server: $errors" ;;
esac
desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"
say "the window module is found, $entry validates"

# The manual page, found by name and formatted as man shows it.
man -w -a ibconv | grep -qxF "$page" || fail "man -w ibconv finds no $page: $(man -w -a ibconv 2>&1)"
export LC_ALL=C.UTF-8 MANWIDTH=80
text=$(man --warnings=w -l "$page" 2>"$scratch/man.err")
[ ! -s "$scratch/man.err" ] || fail "man -l $page warns: $(cat "$scratch/man.err")"
grep -q "ibconv - convert IB 4 database-definition scripts for IB 5.11" <<<"$text" ||
  fail "man -l $page shows no NAME line"
say "man -w ibconv: $page, formatted without a warning"

say "apt-get remove ibconv"
"${apt[@]}" remove ibconv
status=$(dpkg-query -W -f='${db:Status-Abbrev}' ibconv 2>/dev/null || true)
case $status in "" | "un"*) ;; *) fail "after apt-get remove dpkg keeps ibconv as '$status'" ;; esac
left=""
while IFS= read -r file; do
  if [ -e "$file" ] || [ -L "$file" ]; then left="$left $file"; fi
done <<<"$files"
# A folder of the package may stay only for another package or other files.
while IFS= read -r folder; do
  if [ -d "$folder" ] && [ -z "$(ls -A "$folder")" ] && ! dpkg-query -S "$folder" >/dev/null 2>&1; then
    left="$left $folder/"
  fi
done <<<"$folders"
# The module's own folder goes, whatever it holds.
[ ! -e /usr/lib/ibconv ] || [[ $left == *" /usr/lib/ibconv/"* ]] || left="$left /usr/lib/ibconv/"
[ -z "$left" ] || fail "apt-get remove left:$left"
say "apt-get remove left none of the package's $(wc -l <<<"$files") files"
say "passed"
