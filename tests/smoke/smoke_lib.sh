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
    trap 'stop_app; rm -rf "$APP_DIR"' EXIT
    cp "$1" "$APP_DIR/Kaltemor"
    # The metafile helper belongs beside the executable.
    cp "$(dirname "$1")/kaltemor-wmf" "$APP_DIR/"
}

# Starts the copy and waits for its main window. Sets APP_PID and WIN.
start_app() {
    "$APP_DIR/Kaltemor" &
    APP_PID=$!
    WIN=$(timeout 30 xdotool search --sync --name '^Kaltemor$' | head -n 1) || true
    [ -n "$WIN" ] || fail "no window titled Kaltemor appeared"
    # No window manager here: give the window the keyboard ourselves.
    xdotool windowfocus --sync "$WIN" || fail "cannot focus the main window"
}

# Keys to the focused window (XTEST, so Qt takes them as real input).
keys() {
    xdotool key --clearmodifiers --delay 60 "$@"
}

# Ends the program through its menu: ファイル(&F) -> 終了(&X).
exit_through_menu() {
    xdotool windowfocus --sync "$WIN" || true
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
