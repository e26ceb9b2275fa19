#!/bin/sh
# Fails when the code of a folder below app/ (tests aside) holds words of a
# message that only app/ makes: Qt's packages, apt-get, the window's failures
# on Windows, the program's own "ibconv: ". Their words are app/'s.
# Usage: no_messages_below_app.sh FOLDER...
set -u
found=$(grep -rnE '"[^"]*(Qt|qt6|apt-get|Windows gave|window class|ibconv: )[^"]*"' \
  --include='*.h' --include='*.cc' --exclude='*_test.cc' "$@")
status=$?
[ $status -le 1 ] || { echo "no_messages_below_app: grep failed on $*" >&2; exit 2; }
[ -z "$found" ] || { echo "message texts below app/:"; echo "$found"; exit 1; }
