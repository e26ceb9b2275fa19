#!/bin/sh
# Runs COMMAND with Wine on a private X display: a new Xvfb, its number
# chosen by the server itself, and the Wine prefix in WINEPREFIX set up for
# it. Then waits for the Wine server to end and stops the display.
# Usage: WINEPREFIX=... wine_session.sh COMMAND [ARGUMENT...]
#
# Managed=N: Wine handles its windows itself instead of leaving them to a
# window manager, which there is none of here; closing a managed window
# waits about 2 s for one to answer. Wine then draws the frames itself.
set -u
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

# A Wine server still running for the prefix keeps the display it started
# with: a session before this one is let end first.
timeout 30 "$wineserver" -w || "$wineserver" -k

work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
stop_display() {
  kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap 'stop_display; exit 130' INT TERM
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
display=$(tr -d '\n' <"$work/display")
if [ -z "$display" ]; then
  echo "wine_session.sh: Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  stop_display
  exit 1
fi
export DISPLAY=":$display"

"$wine" wineboot --init
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null
"$@"
status=$?
# The Wine server ends by itself a few seconds after its last process; one
# that is still busy after a minute is ended.
timeout 60 "$wineserver" -w || "$wineserver" -k
stop_display
exit $status
