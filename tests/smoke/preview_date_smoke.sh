#!/bin/bash
# Types a folder holding one camera picture, fetches the list, selects the
# entry and checks that the date box shows the picture's shooting time, read
# as a person can: each box selected, copied and read from the clipboard.
# Usage: preview_date_smoke.sh <Kaltemor executable> <picture> <expected date>
# Exits 77 (skipped) when the picture is not there.
set -eu
. "$(dirname "$0")/smoke_lib.sh"

picture=$2
expected=$3
[ -f "$picture" ] || { echo "skipped: $picture is absent"; exit 77; }

install_copy "$1"
photos="$APP_DIR/photos"
mkdir "$photos"
cp "$picture" "$photos/"
name=$(basename "$picture")

start_app
# The folder box has the focus at start.
xdotool type --clearmodifiers --delay 20 "$photos"
# Tab order: folder box, mask box, "...", file list, "一覧の取得".
keys Tab Tab Tab Tab space
# Back to the list; space selects its current (first) entry.
keys shift+Tab space
# Then on: "一覧の取得", the path box; "...", "リネーム", the date box.
keys Tab Tab
path_box=$(copy_focused_box)
keys Tab Tab Tab
date_box=$(copy_focused_box)
exit_through_menu

[ "$date_box" = "$expected" ] || fail "date box: $date_box"
[ "$path_box" = "$photos/$name" ] || fail "path box: $path_box"
expect_env_files
[ "$(cat "$APP_DIR/Env/Hist1.dat")" = "$photos"$'\r' ] || fail "folder history: $(od -c "$APP_DIR/Env/Hist1.dat")"
[ "$(cat "$APP_DIR/Env/Hist2.dat")" = "*.jpg"$'\r' ] || fail "mask history: $(od -c "$APP_DIR/Env/Hist2.dat")"
echo "ok"
