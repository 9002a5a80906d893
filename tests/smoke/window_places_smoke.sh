#!/bin/bash
# Under a real window manager (openbox): the main window and the viewer come
# back where they were, start after start, whichever way the program ends;
# the Options dialog and the About box open centred over the main window.
# Usage: window_places_smoke.sh <Kaltemor executable> <picture>
# Exits 77 (skipped) when openbox or the picture is not there.
set -eu
. "$(dirname "$0")/smoke_lib.sh"

start_openbox_run_with_picture "$1" "$2"
mkdir "$APP_DIR/Env"
settings=$'[Option]\r\ngMoveDir=\r\ngMask=*.jpg\r\ngMove=0\r\ngSubFolder=0\r\n[Wind]\r\nTop=150\r\nLeft=200\r\nvTop=90\r\nvLeft=120\r\nvWidth=500\r\nvHeight=400\r\n'
printf '%s' "$settings" > "$APP_DIR/Env/Kaltemor.ini"

expect_settings_unchanged() {
    cmp -s "$APP_DIR/Env/Kaltemor.ini" <(printf '%s' "$settings") ||
        fail "$1: settings became $(tr -d '\r' < "$APP_DIR/Env/Kaltemor.ini" | tr '\n' ' ')"
}

# A window's outer frame as the X server has it: "left top width height".
frame_of() {
    local id=$1 x y w h extents
    # xwininfo's absolute corner is the client area's on the screen.
    read -r x y w h <<< "$(xwininfo -id "$id" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print x, y, w, h}')"
    extents=$(xprop -id "$id" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ' ')
    [ -n "$extents" ] || extents=0,0,0,0
    IFS=, read -r fl fr ft fb <<< "$extents"
    echo $(( x - fl )) $(( y - ft )) $(( w + fl + fr )) $(( h + ft + fb ))
}

# Centre of a window's outer frame, "x y".
frame_centre() {
    local l t w h
    read -r l t w h <<< "$(frame_of "$1")"
    echo $(( (2 * l + w) / 2 )) $(( (2 * t + h) / 2 ))
}

# Where the frame really is, not only what the program believes and stores.
expect_frame_at() {
    local l t w h tenths=50
    while :; do
        read -r l t w h <<< "$(frame_of "$WIN")"
        [ "$l $t" = "$1 $2" ] && return 0
        tenths=$(( tenths - 1 ))
        [ "$tenths" -gt 0 ] || fail "$3: the frame is at $l,$t, not $1,$2"
        sleep 0.1
    done
}

expect_centred_over_main() {
    local what=$1 dialog
    dialog=$(wait_for_other_active_window) || fail "$what did not open"
    sleep 0.5
    read -r mx my <<< "$(frame_centre "$WIN")"
    read -r dx dy <<< "$(frame_centre "$dialog")"
    local ddx=$(( dx - mx )) ddy=$(( dy - my ))
    [ "${ddx#-}" -le 2 ] && [ "${ddy#-}" -le 2 ] ||
        fail "$what: centre $dx,$dy, the main window's $mx,$my (QT_FONT_DPI=${QT_FONT_DPI:-})"
    echo "$dialog"
}

for dpi in "" 144; do
    if [ -n "$dpi" ]; then export QT_FONT_DPI=$dpi; else unset QT_FONT_DPI; fi

    start_app
    # Unscaled, the stored place is the frame's place on the screen.
    [ -n "$dpi" ] || expect_frame_at 200 150 "first start"
    exit_through_menu
    expect_settings_unchanged "exit by the menu (QT_FONT_DPI=$dpi)"

    start_app
    keys alt+F4
    wait_for_exit 30 || fail "Alt+F4 did not end the program"
    expect_settings_unchanged "exit by the window manager (QT_FONT_DPI=$dpi)"

    # The viewer, shown and closed without being moved, keeps its place and size.
    start_app
    xdotool type --clearmodifiers --delay 20 "$photos"
    keys Tab Tab Tab Tab space
    keys shift+Tab space
    open_viewer
    keys alt+F4
    wait_for_active_window "$WIN" || fail "the viewer did not close"

    keys alt+t o
    dialog=$(expect_centred_over_main "the Options dialog")
    keys alt+F4
    wait_for_active_window "$WIN" || fail "the Options dialog did not close"
    keys alt+h a
    dialog=$(expect_centred_over_main "the About box")
    keys Return
    wait_for_active_window "$WIN" || fail "the About box did not close"
    exit_through_menu
    expect_settings_unchanged "viewer shown, exit by the menu (QT_FONT_DPI=$dpi)"
done
echo "ok"
