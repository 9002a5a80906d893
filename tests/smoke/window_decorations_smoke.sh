#!/bin/bash
# Under a real window manager (openbox): each window asks for the title-bar
# buttons and frame its kind of window has, and the window manager allows no
# more than that.
#   main window   minimise, no maximise, fixed size, system menu
#   viewer        maximise, no minimise, resizable, system menu
#   dialogs and   close box only, fixed size
#   message boxes
# The request is the Motif hint that X window managers read. openbox obeys it
# only in part: it leaves minimise on every window, and it draws a maximise
# button even on a fixed-size window, where that button does nothing. So its
# allowed actions are checked for maximise and resizing (which follow the
# fixed size), and for minimise only where it is wanted.
# Usage: window_decorations_smoke.sh <Kaltemor executable> <picture>
# Exits 77 (skipped) when openbox or the picture is not there.
set -eu
. "$(dirname "$0")/smoke_lib.sh"

start_openbox_run_with_picture "$1" "$2"

# Motif hint bits (functions, decorations).
readonly FUNC_MINIMIZE=0x08 FUNC_MAXIMIZE=0x10 FUNC_CLOSE=0x20
readonly DECOR_MENU=0x10 DECOR_MINIMIZE=0x20 DECOR_MAXIMIZE=0x40

has_bit() { (( ($1 & $2) != 0 )) && echo 1 || echo 0; }

# expect_decorations <what> <window> <minimise 0|1> <maximise 0|1> <resizable 0|1> <system menu 1|->
# (a close box comes with a system menu, so dialogs are not asked about it)
expect_decorations() {
    local what=$1 id=$2 min=$3 max=$4 resize=$5 menu=$6 hints flags functions decorations actions
    hints=$(xprop -id "$id" _MOTIF_WM_HINTS | sed -n 's/^_MOTIF_WM_HINTS([^)]*) = //p' | tr -d ' ')
    [ -n "$hints" ] || fail "$what: no _MOTIF_WM_HINTS"
    IFS=, read -r flags functions decorations _ <<< "$hints"
    (( flags & 1 )) || fail "$what: the Motif hint names no functions ($hints)"
    (( flags & 2 )) || fail "$what: the Motif hint names no decorations ($hints)"
    [ "$(has_bit "$functions" $FUNC_CLOSE)" = 1 ] || fail "$what: closing is not asked for ($hints)"
    [ "$(has_bit "$functions" $FUNC_MINIMIZE)" = "$min" ] || fail "$what: minimise function should be $min ($hints)"
    [ "$(has_bit "$decorations" $DECOR_MINIMIZE)" = "$min" ] || fail "$what: minimise button should be $min ($hints)"
    [ "$(has_bit "$functions" $FUNC_MAXIMIZE)" = "$max" ] || fail "$what: maximise function should be $max ($hints)"
    [ "$(has_bit "$decorations" $DECOR_MAXIMIZE)" = "$max" ] || fail "$what: maximise button should be $max ($hints)"
    [ "$menu" = - ] || [ "$(has_bit "$decorations" $DECOR_MENU)" = "$menu" ] ||
        fail "$what: system menu should be $menu ($hints)"

    # What openbox made of it (and of the size hints).
    actions=$(xprop -id "$id" _NET_WM_ALLOWED_ACTIONS)
    allowed() { grep -q "_NET_WM_ACTION_$1\b" <<< "$actions" && echo 1 || echo 0; }
    [ "$(allowed MAXIMIZE_HORZ)" = "$max" ] && [ "$(allowed MAXIMIZE_VERT)" = "$max" ] ||
        fail "$what: openbox allows maximising = $(allowed MAXIMIZE_HORZ), expected $max ($actions)"
    [ "$(allowed RESIZE)" = "$resize" ] ||
        fail "$what: openbox allows resizing = $(allowed RESIZE), expected $resize ($actions)"
    [ "$min" = 0 ] || [ "$(allowed MINIMIZE)" = 1 ] ||
        fail "$what: openbox does not allow minimising ($actions)"
    [ "$(allowed CLOSE)" = 1 ] || fail "$what: openbox does not allow closing ($actions)"
}

start_app
expect_decorations "the main window" "$WIN" 1 0 0 1

# Listing with an empty folder box brings up a message box.
keys Tab Tab Tab Tab space
box=$(wait_for_other_active_window) || fail "no message box for an empty folder box"
expect_decorations "a message box" "$box" 0 0 0 -
keys Return
wait_for_active_window "$WIN" || fail "the message box did not close"

focus_main_window
keys shift+Tab shift+Tab shift+Tab shift+Tab
xdotool type --clearmodifiers --delay 20 "$photos"
keys Tab Tab Tab Tab space
keys shift+Tab space
open_viewer
expect_decorations "the viewer" "$(xdotool getactivewindow)" 0 1 1 1
keys alt+F4
wait_for_active_window "$WIN" || fail "the viewer did not close"

keys alt+t o
dialog=$(wait_for_other_active_window) || fail "the Options dialog did not open"
expect_decorations "the Options dialog" "$dialog" 0 0 0 -
keys alt+F4
wait_for_active_window "$WIN" || fail "the Options dialog did not close"

keys alt+h a
dialog=$(wait_for_other_active_window) || fail "the About box did not open"
expect_decorations "the About box" "$dialog" 0 0 0 -
keys Return
wait_for_active_window "$WIN" || fail "the About box did not close"

exit_through_menu
echo "ok"
