#!/bin/sh
# README.txt of the Windows zip, as the build writes it: every line ends in
# CR LF and is at most 100 characters long, the version is filled in, it
# names each option of the command line, and its licence is LICENSE's, word
# for word; LICENSE.txt beside it is LICENSE with CR LF.
# Usage: windows_readme_test.sh BUILD_FOLDER SOURCE_FOLDER VERSION
set -eu
readme=$1/README.txt
license_txt=$1/LICENSE.txt
license=$2/LICENSE
version=$3
fail() { echo "windows_readme_test: $*" >&2; exit 1; }

[ -s "$readme" ] || fail "no $readme"
# Characters, not bytes: the Russian dialog titles take two bytes a letter.
perl -CSD -ne '
  $n++;
  print "line $n lacks CR LF\n" unless /\r\n\z/;
  s/\r?\n\z//;
  print "line $n has a CR inside\n" if /\r/;
  print "line $n is ", length, " characters long\n" if length > 100;
' "$readme" > "${TMPDIR:-/tmp}/readme-faults.$$"
faults=$(cat "${TMPDIR:-/tmp}/readme-faults.$$"); rm -f "${TMPDIR:-/tmp}/readme-faults.$$"
[ -z "$faults" ] || fail "$readme: $faults"
head -n 1 "$readme" | grep -q "^ibconv $version for Windows" || fail "the first line is not the version's: $(head -n 1 "$readme")"
! grep -q '@[A-Z_]*@' "$readme" || fail "a placeholder is left: $(grep '@[A-Z_]*@' "$readme")"

text=$(tr -d '\r' < "$readme")
for option in "-i SCRIPT" "--diff SCRIPT" "--sql SCRIPT" "--help" "--version" "- -"; do
  printf '%s\n' "$text" | grep -qF -- "ibconv.exe $option" || fail "README.txt shows no 'ibconv.exe $option'"
done

# The licence, from its copyright line on, with lines wrapped anew.
words() { sed -n '/^Copyright/,$p' | tr -s ' \n' '  ' | sed 's/ *$//'; }
expected=$(words < "$license")
actual=$(printf '%s\n' "$text" | words)
[ -n "$expected" ] || fail "$license has no copyright line"
[ "$actual" = "$expected" ] || fail "README.txt's licence is not LICENSE's:
$actual
---
$expected"

[ "$(tr -d '\r' < "$license_txt")" = "$(cat "$license")" ] || fail "$license_txt is not LICENSE"
[ "$(grep -c "$(printf '\r')\$" "$license_txt")" -eq "$(wc -l < "$license_txt")" ] || fail "$license_txt lacks CR LF"
echo "windows_readme_test: README.txt and LICENSE.txt in order"
