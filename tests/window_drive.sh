#!/bin/sh
# Drives the real ibconv.exe's window under Wine through X, as a user would:
# the pointer and the keyboard of xdotool on the display in DISPLAY (see
# wine_session.sh), Wine's window positions read by window_probe.exe. Picks a
# script in the open dialog, converts it, saves it elsewhere and compares the
# result with the command line's conversion; picks a missing file and closes
# the error box; presses "..." and Start with Enter; drops a script on the
# window from an X client (IBCONV_DRAG_SOURCE, the Linux build's
# drag_source); carries on from a failed batch run, with --sql and without,
# and saves its result.
# Leaves pictures of the window, the open dialog, the error box and the
# boxes of lines that need a look in
# BUILD_DIR. Skipped (77) without a display or xdotool.
# Usage: window_drive.sh BUILD_DIR
set -u
build=$(cd "$1" && pwd)
[ -n "${DISPLAY:-}" ] && command -v xdotool >/dev/null || { echo "no display or no xdotool: skipped"; exit 77; }
wine=/usr/lib/wine/wine64
caption='IB 4 to IB 5.11 script converter'
open_title='Файл для конвертации'
save_title='Save As'
box_title='Конвертер скриптов из IB 4 в IB 5.11'

work=$(mktemp -d)
program=""
finish() {
  [ -n "$program" ] && kill "$program" 2>/dev/null
  rm -rf "$work"
}
fail() {
  printf 'window_drive: %s\n' "$*" >&2
  import -window root "$build/window-drive-failed.png" 2>/dev/null
  finish
  exit 1
}

# The Windows name of a path under / (Wine's drive Z:).
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }

# What window_probe.exe tells of the window captioned $1.
probe() { "$wine" "$build/window_probe.exe" "$1" 2>/dev/null | tr -d '\r'; }

# Waits until the window captioned $1 is shown; prints its X window.
wait_shown() {
  found=$(timeout 30 xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null) || return 1
  echo "$found" | head -n 1
}

# Waits until no window captioned $1 is shown.
wait_gone() {
  for _ in $(seq 150); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.2
  done
  fail "the window '$1' stayed"
}

# Waits until the probe of the window captioned $1 prints the line $2.
wait_line() {
  for _ in $(seq 150); do
    probe "$1" | grep -qxF -- "$2" && return 0
    sleep 0.2
  done
  probe "$1" >&2
  fail "'$1' never showed: $2"
}

# Where, on the X screen, the middle of control $2 of the window captioned $1
# is. Wine places the X window where Windows has the window; the client area
# lies inside the frame Wine draws, by an offset measured here, not assumed.
control_point() {
  window=$(wait_shown "$1") || fail "no window '$1'"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  probe "$1" | awk -v x="$X" -v y="$Y" -v id="$2" '
    $1 == "window" { wx = $2; wy = $3 }
    $1 == "client" { ox = $2 - wx; oy = $3 - wy }
    $1 == "control" && $2 == id { print x + ox + $4 + int($6 / 2), y + oy + $5 + int($7 / 2); exit }'
}

# Clicks control $2 of the window captioned $1.
click() {
  point=$(control_point "$1" "$2")
  [ -n "$point" ] || fail "no control $2 in '$1'"
  xdotool mousemove $point click 1
}

# Types $2 into the file name box of the file dialog captioned $1, replacing
# what is there, and presses Enter. Keys go to the window under the pointer:
# there is no window manager to give the focus.
answer_dialog() {
  click "$1" 1148
  xdotool key End shift+Home
  xdotool type --delay 15 -- "$2"
  xdotool key Return
  wait_gone "$1"
}

# Ends the program's run by closing its window (Alt+F4 to the window under
# the pointer); checks its exit status against $1.
close_window() {
  point=$(control_point "$caption" 104)
  xdotool mousemove $point key alt+F4
  wait_gone "$caption"
  wait "$program"
  status=$?
  program=""
  [ "$status" -eq "$1" ] || fail "exit status $status, not $1"
}

script="$work/orders.sql"
cp "$build/test-data/orders.sql" "$script"
lines=$(awk 'END { print NR }' "$script")
"$wine" "$build/ibconv.exe" "$(windows_path "$script")" "$(windows_path "$work/cli.sql")" ||
  fail "the command line's conversion failed"

# The window as designed: the controls' places at 96 dpi, in tab order,
# their texts and states.
"$wine" "$build/ibconv.exe" &
program=$!
wait_shown "$caption" >/dev/null || fail "no window '$caption'"
wait_line "$caption" "client $(probe "$caption" | awk '$1 == "client" { print $2, $3 }') 536 99"
layout=$(probe "$caption" | grep '^control')
expected="control 100 Button 8 40 75 25 0 Start
control 101 Edit 0 8 433 21 1 
control 102 Button 440 8 25 25 1 ...
control 103 Button 96 40 75 25 0 Save
control 104 msctls_progress32 184 40 345 25 1 0/100
control 105 Button 8 72 165 17 1 [ ] Mend the SQL for IB 5.11"
[ "$layout" = "$expected" ] || fail "the controls are not as designed:
$layout"

# "..." and the open dialog: a typed path; Start; Save to a second path.
click "$caption" 102
wait_shown "$open_title" >/dev/null || fail "no open dialog '$open_title'"
sleep 0.5
import -window root "$build/window-open-dialog.png"
answer_dialog "$open_title" "$(windows_path "$script")"
wait_line "$caption" "control 101 Edit 0 8 433 21 1 $(windows_path "$script")"
wait_line "$caption" "control 100 Button 8 40 75 25 1 Start"
wait_line "$caption" "control 104 msctls_progress32 184 40 345 25 1 0/$lines"
click "$caption" 100
wait_line "$caption" "control 103 Button 96 40 75 25 1 Save"
wait_line "$caption" "control 100 Button 8 40 75 25 0 Start"
probe "$caption" | grep -q "^control 104 msctls_progress32 184 40 345 25 1 [1-9][0-9]*/$lines\$" ||
  fail "the bar did not move: $(probe "$caption" | grep '^control 104')"
import -window root "$build/window-converted.png"
click "$caption" 103
wait_shown "$save_title" >/dev/null || fail "no save dialog '$save_title'"
answer_dialog "$save_title" "$(windows_path "$work/window.sql")"
for _ in $(seq 150); do [ -s "$work/window.sql" ] && break; sleep 0.2; done
cmp "$work/cli.sql" "$work/window.sql" || fail "the window's conversion differs from the command line's"
cmp -s "$build/test-data/orders.sql" "$script" || fail "the script itself changed"

# The check box after Start and Save: ticked, it lets the conversion go,
# Start enabled again and Save disabled; Start converts again. Then the keys:
# from the path box, Tab past "..." and Save to the box, and Space clears it.
sql_box="control 105 Button 8 72 165 17 1"
click "$caption" 105
wait_line "$caption" "$sql_box [x] Mend the SQL for IB 5.11"
wait_line "$caption" "control 100 Button 8 40 75 25 1 Start"
wait_line "$caption" "control 103 Button 96 40 75 25 0 Save"
sleep 0.3
import -window root "$build/window-sql-ticked.png"
click "$caption" 100
wait_line "$caption" "control 103 Button 96 40 75 25 1 Save"
wait_line "$caption" "control 100 Button 8 40 75 25 0 Start"
click "$caption" 101
xdotool key Tab Tab Tab space
wait_line "$caption" "$sql_box [ ] Mend the SQL for IB 5.11"
wait_line "$caption" "control 100 Button 8 40 75 25 1 Start"
wait_line "$caption" "control 103 Button 96 40 75 25 0 Save"

# A missing file: the error box, with its text, closed with OK.
click "$caption" 102
wait_shown "$open_title" >/dev/null || fail "no open dialog the second time"
answer_dialog "$open_title" "$(windows_path "$work/missing.sql")"
wait_shown "$box_title" >/dev/null || fail "no error box '$box_title'"
probe "$box_title" | grep -q " Static .* Cannot open file $(windows_path "$work/missing.sql" | sed 's/\\/\\\\/g') (No such file or directory)\$" ||
  fail "the error box says: $(probe "$box_title")"
sleep 0.5
import -window root "$build/window-error.png"
click "$box_title" 1
wait_gone "$box_title"
wait_line "$caption" "control 100 Button 8 40 75 25 0 Start"
wait_line "$caption" "control 103 Button 96 40 75 25 0 Save"

# Enter presses the focused button: Tab from the path box to "...", Enter;
# back from the dialog, Tab on to Start (past the disabled Save and the check
# box, last in the order), Enter.
click "$caption" 101
xdotool key Tab Return
wait_shown "$open_title" >/dev/null || fail "Enter on the focused \"...\" opened no dialog"
answer_dialog "$open_title" "$(windows_path "$script")"
wait_line "$caption" "control 100 Button 8 40 75 25 1 Start"
point=$(control_point "$caption" 104)  # keys go to the window under the pointer
xdotool mousemove $point key Tab Tab Return
wait_line "$caption" "control 103 Button 96 40 75 25 1 Save"
wait_line "$caption" "control 100 Button 8 40 75 25 0 Start"

# A script dragged from a file manager, an X client here (XDND, which Wine
# hands to the window as a drop), is picked as "..." picks it. The Linux
# build's drag_source drags it; make test-windows names it in
# IBCONV_DRAG_SOURCE.
if [ -x "${IBCONV_DRAG_SOURCE:-}" ]; then
  dropped="$work/заказы.sql"
  printf 'a\r\nb\r\nc\r\n' >"$dropped"
  QT_QPA_PLATFORM=xcb "$IBCONV_DRAG_SOURCE" "$dropped" >"$work/drag.log" 2>&1 &
  source=$!
  from=$(wait_shown "drag source") || fail "no drag source window"
  eval "$(xdotool getwindowgeometry --shell "$from")"
  to=$(control_point "$caption" 101)
  # XDND follows the pointer as it moves: pressed there, moved here in
  # steps, let go over the path box.
  xdotool mousemove $((X + 40)) $((Y + 40)) mousedown 1
  for step in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove $((X + 40 + (${to% *} - X - 40) * step / 10)) $((Y + 40 + (${to#* } - Y - 40) * step / 10))
    sleep 0.1
  done
  xdotool mouseup 1
  wait_line "$caption" "control 101 Edit 0 8 433 21 1 $(windows_path "$dropped")"
  wait_line "$caption" "control 100 Button 8 40 75 25 1 Start"
  probe "$caption" | grep -q "^control 104 msctls_progress32 184 40 345 25 1 [0-9]*/3\$" ||
    fail "the dropped script's 3 lines are not the bar's range: $(probe "$caption" | grep '^control 104')"
  kill "$source" 2>/dev/null
  wait "$source" 2>/dev/null
  grep -qx dropped "$work/drag.log" || fail "the drag source says: $(cat "$work/drag.log")"
  # The drag left the window inactive: a click on the path box, which does
  # nothing else, gives it the keys again.
  click "$caption" 101
else
  echo "window_drive: no IBCONV_DRAG_SOURCE: the drop from a file manager is not driven"
fi
close_window 0

# A batch run whose output cannot be written carries on in the window, its
# error shown first; its conversion saves elsewhere; the exit status is 1.
"$wine" "$build/ibconv.exe" "$(windows_path "$script")" "$(windows_path "$work/nowhere/out.sql")" 2>"$work/err" &
program=$!
wait_shown "$box_title" >/dev/null || fail "no error box after the failed run"
click "$box_title" 1
wait_gone "$box_title"
wait_line "$caption" "control 103 Button 96 40 75 25 1 Save"
probe "$caption" | grep -qxF "control 105 Button 8 72 165 17 1 [ ] Mend the SQL for IB 5.11" ||
  fail "the check box after the failed run: $(probe "$caption" | grep '^control 105')"
click "$caption" 103
wait_shown "$save_title" >/dev/null || fail "no save dialog after the failed run"
answer_dialog "$save_title" "$(windows_path "$work/carried.sql")"
for _ in $(seq 150); do [ -s "$work/carried.sql" ] && break; sleep 0.2; done
cmp "$work/cli.sql" "$work/carried.sql" || fail "the carried-on conversion differs from the command line's"
close_window 1
grep -qxF "ibconv: Cannot create file $(windows_path "$work/nowhere/out.sql") (No such file or directory)" "$work/err" ||
  fail "the failed run printed: $(cat "$work/err")"

# The same run with --sql carries on with the check box ticked: its Start
# mended the SQL, and Save writes what --sql writes, which is not the line
# rule's "ADD Add Constraint".
fk="$work/fk.sql"
printf 'ALTER TABLE C ADD foreign key FK1 (P_ID) references P (ID);\n' >"$fk"
"$wine" "$build/ibconv.exe" --sql "$(windows_path "$fk")" "$(windows_path "$work/cli-sql.sql")" ||
  fail "the command line's --sql conversion failed"
printf 'ALTER TABLE C ADD Constraint  FK1  Foreign Key (P_ID) references P (ID);\r\n' | cmp - "$work/cli-sql.sql" ||
  fail "--sql wrote: $(cat "$work/cli-sql.sql")"
"$wine" "$build/ibconv.exe" --sql "$(windows_path "$fk")" "$(windows_path "$work/nowhere/out.sql")" 2>"$work/err" &
program=$!
wait_shown "$box_title" >/dev/null || fail "no error box after the failed --sql run"
click "$box_title" 1
wait_gone "$box_title"
wait_line "$caption" "control 103 Button 96 40 75 25 1 Save"
wait_line "$caption" "control 105 Button 8 72 165 17 1 [x] Mend the SQL for IB 5.11"
click "$caption" 103
wait_shown "$save_title" >/dev/null || fail "no save dialog after the failed --sql run"
answer_dialog "$save_title" "$(windows_path "$work/carried-sql.sql")"
for _ in $(seq 150); do [ -s "$work/carried-sql.sql" ] && break; sleep 0.2; done
cmp "$work/cli-sql.sql" "$work/carried-sql.sql" || fail "the carried-on --sql conversion differs from the command line's"
close_window 1

# A script whose conversion has lines that need a look: after Start, one box
# lists them, captioned with the application title, a row a line; Copy puts
# the rows on the clipboard as CR LF lines; Esc closes it and the window goes
# on, Save enabled. Then boxes of 5 and 500 rows, pictured and closed with
# Close.
shapes="$work/needs-a-look.sql"
cp "$build/test-data/needs-a-look.sql" "$shapes"
"$wine" "$build/ibconv.exe" &
program=$!
wait_shown "$caption" >/dev/null || fail "no window '$caption' for the findings"
click "$caption" 102
wait_shown "$open_title" >/dev/null || fail "no open dialog for the findings"
answer_dialog "$open_title" "$(windows_path "$shapes")"
wait_line "$caption" "control 100 Button 8 40 75 25 1 Start"
click "$caption" 100
wait_shown "$box_title" >/dev/null || fail "no box of the lines that need a look"
probe "$box_title" | grep -q " Static .*Lines that need a look:" ||
  fail "the box says: $(probe "$box_title")"
probe "$box_title" | grep -qxF "control 202 ListBox 11 51 538 222 1 12 rows" ||
  fail "the box's list: $(probe "$box_title" | grep '^control 202')"
probe "$box_title" | grep -q "^row 202 0 line 14: clause inside CREATE TABLE" ||
  fail "the box lacks line 14: $(probe "$box_title")"
sleep 0.5
import -window root "$build/window-findings.png"
click "$box_title" 203
probe "$box_title" | awk '$1 == "row" { sub(/^row [0-9]+ [0-9]+ /, ""); printf "%s\r\n", $0 }' >"$work/rows"
for _ in $(seq 50); do
  "$wine" "$build/window_probe.exe" --clipboard >"$work/clipboard" 2>/dev/null
  cmp -s "$work/rows" "$work/clipboard" && break
  sleep 0.2
done
cmp "$work/rows" "$work/clipboard" || fail "Copy put on the clipboard: $(od -c "$work/clipboard" | head -n 5)"
xdotool key Escape
wait_gone "$box_title"
wait_line "$caption" "control 103 Button 96 40 75 25 1 Save"
wait_line "$caption" "control 100 Button 8 40 75 25 0 Start"
for rows in 5 500; do
  awk -v n="$rows" 'BEGIN { for (i = 0; i < n; i++) print "alter table T add B integer references P (ID) on delete restrict;" }' \
    >"$work/findings-$rows.sql"
  click "$caption" 102
  wait_shown "$open_title" >/dev/null || fail "no open dialog for $rows findings"
  answer_dialog "$open_title" "$(windows_path "$work/findings-$rows.sql")"
  wait_line "$caption" "control 100 Button 8 40 75 25 1 Start"
  click "$caption" 100
  wait_shown "$box_title" >/dev/null || fail "no box of $rows lines that need a look"
  wait_line "$box_title" "control 202 ListBox 11 51 538 222 1 $rows rows"
  sleep 0.5
  import -window root "$build/window-findings-$rows.png"
  click "$box_title" 1
  wait_gone "$box_title"
done
close_window 0

finish
echo "window_drive: all steps passed"
