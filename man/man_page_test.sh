#!/bin/sh
# Checks the manual page: groff formats it without a single warning, on a
# terminal's width and on paper; its messages are README's, word for word and
# no others, and their words, like README's findings, are the program's own;
# its synopsis holds the usage lines that `ibconv --help` prints;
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
# 7, their text 14; several tags may share one text) of the page's
# DIAGNOSTICS.
readme_messages=$(sed -n '/^## Messages$/,/^## [^M]/p' "$readme" |
  sed -n 's/^| `\([^`]*\)` |.*/\1/p' | sort)
[ -n "$readme_messages" ] || fail "no messages found in $readme"
page_messages=$(printf '%s\n' "$rendered" | awk '
  /^DIAGNOSTICS/ { inside = 1; next }
  inside && /^[^ ]/ { exit }
  inside && /^       [^ ]/ { sub(/^ +/, ""); tags[tagged++] = $0; next }
  inside && /^              [^ ]/ { for (i = 0; i < tagged; i++) print tags[i] }
  inside { tagged = 0 }' | sort)
if [ "$readme_messages" != "$page_messages" ]; then
  printf '%s\n' "$readme_messages" > "${TMPDIR:-/tmp}/readme-messages.$$"
  printf '%s\n' "$page_messages" > "${TMPDIR:-/tmp}/page-messages.$$"
  diff -u "${TMPDIR:-/tmp}/readme-messages.$$" "${TMPDIR:-/tmp}/page-messages.$$" >&2 || true
  rm -f "${TMPDIR:-/tmp}/readme-messages.$$" "${TMPDIR:-/tmp}/page-messages.$$"
  fail "the page's DIAGNOSTICS are not README's messages (- README, + page)"
fi

# Their words are the program's. Each line on standard input, cut with
# "pieces" where the run fills in (the words in capitals, the window
# module's file name) and at ( ) : ;, or taken "whole", must be in the texts
# the program holds; prints each line with the piece that is not.
not_the_programs() {
  perl -e '
    my ($binary, $cut) = @ARGV;
    open my $file, "<:raw", $binary or die "$binary: $!";
    my $texts = join "\n", split /[^\x20-\x7e]+/, do { local $/; <$file> };
    my $filled = qr/\b(?:PATH|N|REASON|NAME|TEMP|MESSAGE|OPTION|NAMES|FOLDERS|VALUE|LINE|FINDING|BACKUP|ERROR|MODULE|FILE)\b|libibconv-window\.so|[();:]/;
    while (my $line = <STDIN>) {
      chomp $line;
      for my $piece ($cut eq "pieces" ? split($filled, $line) : ($line)) {
        $piece =~ s/^\s+|\s+$//g;
        print "$line: \"$piece\"\n" if $piece =~ /[a-z]/i && index($texts, $piece) < 0;
      }
    }' "$ibconv" "$1"
}
unknown=$(printf '%s\n' "$readme_messages" | not_the_programs pieces)
[ -z "$unknown" ] || fail "messages whose words ibconv does not hold:
$unknown"
readme_findings=$(sed -n '/^## Lines that need a look$/,/^## [^L]/p' "$readme" |
  sed -n 's/^| `\([^`]*\)` |$/\1/p')
[ -n "$readme_findings" ] || fail "no findings found in $readme"
unknown=$(printf '%s\n' "$readme_findings" | not_the_programs whole)
[ -z "$unknown" ] || fail "findings ibconv does not print:
$unknown"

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
