#!/bin/bash
# The user's part of installed_smoke.sh, inside xvfb-run: two runs of the
# installed program started by name from PATH.
# Usage: installed_session.sh <prefix> <photo folder> <smoke_lib.sh>
set -eu
prefix=$1
photos=$2
. "$3"

[ "$(id -u)" -ne 0 ] || fail "the installed program must run as an ordinary user here"
[ ! -w "$prefix/bin" ] || fail "$prefix/bin is writable"
[ "$(command -v Kaltemor)" = "$prefix/bin/Kaltemor" ] || fail "Kaltemor is not found on PATH"

# A start-up message box would hold the main window back until someone
# closes it, so a visible main window and no box mean no message at start.
start_installed() {
    Kaltemor &
    APP_PID=$!
    WIN=$(timeout 30 xdotool search --sync --onlyvisible --name '^Kaltemor$' | head -n 1) || true
    [ -n "$WIN" ] || fail "the main window did not appear"
    for caption in エラー 警告 情報; do
        ! xdotool search --name "^$caption\$" >/dev/null || fail "a '$caption' box is open"
    done
    xdotool windowfocus --sync "$WIN" || fail "cannot focus the main window"
}
trap stop_app EXIT

# First run: list the photo folder with the mask "a.*".
start_installed
xdotool type --clearmodifiers --delay 20 "$photos"
keys Tab ctrl+a
xdotool type --clearmodifiers --delay 20 'a.*'
# Tab order from the mask box: "...", the file list, "一覧の取得", the path box.
keys Tab Tab Tab space
keys Tab
listed=$(copy_focused_box)
exit_through_menu
[ "$listed" = "$photos/a.*" ] || fail "first run listed: $listed"

# Second run: it starts with the saved mask (the box after the folder box) and ends at once.
start_installed
keys Tab
mask=$(copy_focused_box)
exit_through_menu
[ "$mask" = "a.*" ] || fail "second start: mask box holds $mask"
echo "session ok"
