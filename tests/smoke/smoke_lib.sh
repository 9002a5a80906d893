# Helpers for driving the real Kaltemor window under Xvfb with xdotool.
# Sourced by the smoke scripts; each runs inside `xvfb-run -a`.

export QT_QPA_PLATFORM=xcb

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# A copy of the executable in a fresh folder, so its Env starts empty.
# Sets APP_DIR.
install_copy() {
    APP_DIR=$(mktemp -d)
    trap 'stop_app; stop_window_manager; rm -rf "$APP_DIR"' EXIT
    cp "$1" "$APP_DIR/Kaltemor"
    # The metafile helper belongs beside the executable.
    cp "$(dirname "$1")/kaltemor-wmf" "$APP_DIR/"
}

# Starts the copy and waits for its main window. Sets APP_PID and WIN.
start_app() {
    "$APP_DIR/Kaltemor" &
    APP_PID=$!
    WIN=$(timeout 30 xdotool search --sync --onlyvisible --name '^Kaltemor$' | head -n 1) || true
    [ -n "$WIN" ] || fail "no window titled Kaltemor appeared"
    focus_main_window || fail "cannot focus the main window"
}

focus_main_window() {
    if [ -n "${WM_PID:-}" ]; then
        local tenths=100
        until xdotool windowactivate --sync "$WIN" 2>/dev/null; do
            tenths=$(( tenths - 1 ))
            [ "$tenths" -gt 0 ] || return 1
            sleep 0.1
        done
    else
        # Without a window manager nobody else gives the window the keyboard.
        xdotool windowfocus --sync "$WIN"
    fi
}

# Keys to the focused window (XTEST, so Qt takes them as real input).
keys() {
    xdotool key --clearmodifiers --delay 60 "$@"
}

# The text of the focused box: all selected, copied, read back from the clipboard.
copy_focused_box() {
    keys ctrl+a ctrl+c
    xclip -o -selection clipboard
}

# Ends the program through its menu: ファイル(&F) -> 終了(&X).
exit_through_menu() {
    focus_main_window || true
    keys alt+f
    keys x
    wait_for_exit 30 || fail "the program did not end through its menu"
}

wait_for_exit() {
    local tenths=$(( $1 * 10 ))
    while kill -0 "$APP_PID" 2>/dev/null; do
        tenths=$(( tenths - 1 ))
        [ "$tenths" -gt 0 ] || return 1
        sleep 0.1
    done
    wait "$APP_PID" 2>/dev/null || true
    APP_PID=
}

stop_app() {
    if [ -n "${APP_PID:-}" ] && kill -0 "$APP_PID" 2>/dev/null; then
        kill "$APP_PID" 2>/dev/null || true
    fi
}

expect_env_files() {
    for f in Kaltemor.ini Hist1.dat Hist2.dat; do
        [ -f "$APP_DIR/Env/$f" ] || fail "Env/$f was not written"
    done
}

# A real window manager for the rest of the script, ended with it.
start_window_manager() {
    openbox --sm-disable >/dev/null 2>&1 &
    WM_PID=$!
    trap 'stop_window_manager' EXIT
    local tenths=300
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
        tenths=$(( tenths - 1 ))
        [ "$tenths" -gt 0 ] || fail "openbox did not start"
        sleep 0.1
    done
}

# The usual start of a run under openbox: the window manager, a copy of the
# program, and the one picture in its own folder $APP_DIR/photos. Exits 77
# (skipped) when openbox or the picture is not there.
start_openbox_run_with_picture() {
    local exe=$1 picture=$2
    command -v openbox >/dev/null || { echo "skipped: openbox is absent"; exit 77; }
    [ -f "$picture" ] || { echo "skipped: $picture is absent"; exit 77; }
    start_window_manager
    install_copy "$exe"
    photos="$APP_DIR/photos"
    mkdir "$photos"
    cp "$picture" "$photos/"
}

stop_window_manager() {
    if [ -n "${WM_PID:-}" ]; then
        kill "$WM_PID" 2>/dev/null || true
        wait "$WM_PID" 2>/dev/null || true
        WM_PID=
    fi
}

# Waits until a window other than the main window is active; prints its id.
wait_for_other_active_window() {
    local tenths=100 id
    while :; do
        id=$(xdotool getactivewindow 2>/dev/null || true)
        [ -n "$id" ] && [ "$id" != "$WIN" ] && { echo "$id"; return 0; }
        tenths=$(( tenths - 1 ))
        [ "$tenths" -gt 0 ] || return 1
        sleep 0.1
    done
}

wait_for_active_window() {
    local tenths=100
    until [ "$(xdotool getactivewindow 2>/dev/null || true)" = "$1" ]; do
        tenths=$(( tenths - 1 ))
        [ "$tenths" -gt 0 ] || return 1
        sleep 0.1
    done
}

# A double click in the middle of the preview opens the viewer.
open_viewer() {
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$WIN")"
    # The preview sits at 195..319 x 160..253 of the 335-pixel-wide client area.
    local scale=$(( WIDTH * 1000 / 335 ))
    local px=$(( 257 * scale / 1000 )) py=$(( (HEIGHT - 385 * scale / 1000) + 206 * scale / 1000 ))
    xdotool mousemove --window "$WIN" "$px" "$py" click --repeat 2 --delay 80 1
    wait_for_other_active_window >/dev/null || fail "the viewer did not open"
}
