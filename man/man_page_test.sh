#!/bin/sh
# Checks the manual page: groff formats it without a single warning, on a
# terminal's width and on paper; its messages are README's, word for word and
# no others; its synopsis holds the usage lines that `ibconv --help` prints;
# its version is the program's; its --diff summary line is what the example
# really gives.
# Usage: man_page_test.sh PAGE README IBCONV DIFF_FIXTURE
set -eu
page=$1
readme=$2
ibconv=$3
fixture=$4
case $ibconv in /*) ;; *) ibconv=$PWD/$ibconv ;; esac

fail() { echo "man_page_test: $*" >&2; exit 1; }
command -v groff >/dev/null || fail "no groff (scripts/install-deps.sh installs groff-base)"

for device in "-Tutf8 -rLL=78n" "-Tutf8 -rLL=60n" "-Tps"; do
  # shellcheck disable=SC2086
  warnings=$(groff -ww -z -man $device "$page" 2>&1) || fail "groff $device failed: $warnings"
  [ -z "$warnings" ] || fail "groff $device warns: $warnings"
done

# Plain text, one line a paragraph: no breaks or hyphens inside a sentence.
rendered=$(groff -man -Tascii -P-cbou -rLL=5000n "$page")
flat=$(printf '%s\n' "$rendered" | tr '\n' ' ' | tr -s ' ')
contains() { case $flat in *"$1"*) return 0 ;; *) return 1 ;; esac; }

# The messages: the first column of README's table, and the tags (indented
# 7, their text 14) of the page's DIAGNOSTICS.
readme_messages=$(sed -n '/^##* Messages$/,/^##* [^M]/p' "$readme" |
  sed -n 's/^| `\([^`]*\)` |.*/\1/p' | sort)
[ -n "$readme_messages" ] || fail "no messages found in $readme"
page_messages=$(printf '%s\n' "$rendered" | awk '
  /^DIAGNOSTICS/ { inside = 1; next }
  inside && /^[^ ]/ { exit }
  inside {
    if (previous ~ /^       [^ ]/ && $0 ~ /^              [^ ]/) {
      sub(/^ +/, "", previous); print previous
    }
    previous = $0
  }' | sort)
if [ "$readme_messages" != "$page_messages" ]; then
  printf '%s\n' "$readme_messages" > "${TMPDIR:-/tmp}/readme-messages.$$"
  printf '%s\n' "$page_messages" > "${TMPDIR:-/tmp}/page-messages.$$"
  diff -u "${TMPDIR:-/tmp}/readme-messages.$$" "${TMPDIR:-/tmp}/page-messages.$$" >&2 || true
  rm -f "${TMPDIR:-/tmp}/readme-messages.$$" "${TMPDIR:-/tmp}/page-messages.$$"
  fail "the page's DIAGNOSTICS are not README's messages (- README, + page)"
fi

# Run where no file can be called --help or --version.
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
usage=$(cd "$folder" && "$ibconv" --help)
# Its first line, the name and the version; the copyright and licence follow.
version=$(cd "$folder" && "$ibconv" --version | head -n 1)

synopsis=$(printf '%s\n' "$rendered" | sed -n '/^SYNOPSIS/,/^[^ S]/{/^ /s/^ *//p}' | tr -s ' ')
usage_lines=$(printf '%s\n' "$usage" | sed -n 's/^\(usage:\)\{0,1\} *\(ibconv[^(]*\).*/\2/p' |
  sed 's/ *$//' | tr -s ' ')
[ -n "$usage_lines" ] || fail "no usage lines in: $usage"
printf '%s\n' "$usage_lines" | while IFS= read -r line; do
  printf '%s\n' "$synopsis" | grep -qxF -- "$line" || fail "synopsis lacks '$line': $synopsis"
done
for option in --help --version; do
  printf '%s\n' "$synopsis" | grep -qxF -- "ibconv $option" || fail "synopsis lacks ibconv $option"
done

contains "$version" || fail "the page does not name '$version'"
printf '%s\n' "$rendered" | tail -n 1 | grep -qF "$version" || fail "the page's footer is not '$version'"

summary=$(tail -n 1 "$fixture")
contains "$summary" || fail "the page's --diff summary is not the example's: $summary"

echo "man_page_test: $page formats cleanly and matches README and ibconv"
