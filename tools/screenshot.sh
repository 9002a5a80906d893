#!/bin/bash
# Writes docs/kaltemor-main-window.png: the main window with a few camera
# pictures listed and one of them previewed, as shown at the top of README.md.
# Starts a fresh copy of build/Kaltemor (empty histories, default places)
# under Xvfb; the same tree gives the same picture again.
# Usage: tools/screenshot.sh [build folder]   (after `make build`; needs
#        xvfb-run, xdotool and ImageMagick's import: tools/install-deps.sh test)
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
corpus="$top/../shared/corpus/exif-samples"
out="$top/docs/kaltemor-main-window.png"
pictures="Canon_40D.jpg Canon_DIGITAL_IXUS_400.jpg Pentax_K10D.jpg Ricoh_Caplio_RR330.jpg"
# The third entry of the sorted list (a white rose) is previewed.
downs=2

if [ -z "${KALTEMOR_SCREENSHOT_INNER:-}" ]; then
    [ -x "$build/Kaltemor" ] || { echo "screenshot: no $build/Kaltemor; run make build first" >&2; exit 1; }
    for p in $pictures; do
        [ -f "$corpus/$p" ] || { echo "screenshot: $corpus/$p is missing" >&2; exit 1; }
    done
    # A fixed folder name, so the path shown in the window is the same every time.
    photos=/tmp/kaltemor-shot/DCIM
    app=$(mktemp -d)
    trap 'rm -rf "$app" /tmp/kaltemor-shot' EXIT
    rm -rf /tmp/kaltemor-shot
    mkdir -p "$photos"
    for p in $pictures; do cp "$corpus/$p" "$photos/"; done
    cp "$build/Kaltemor" "$app/Kaltemor"
    mkdir -p "$top/docs"
    KALTEMOR_SCREENSHOT_INNER=1 xvfb-run -a -s "-screen 0 1024x768x24" \
        "$0" "$app" "$photos" "$out"
    echo "screenshot: wrote $out"
    exit 0
fi

# Inside the X server: $1 = folder of the copy, $2 = photos, $3 = output.
app=$1
photos=$2
out=$3
export QT_QPA_PLATFORM=xcb
"$app/Kaltemor" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
win=$(timeout 30 xdotool search --sync --onlyvisible --name '^Kaltemor$' | head -n 1)
xdotool windowfocus --sync "$win"
keys() { xdotool key --clearmodifiers --delay 60 "$@"; }

xdotool type --clearmodifiers --delay 20 "$photos"
# Tab order: folder box, mask box, "...", file list, "一覧の取得".
keys Tab Tab Tab Tab space
# Back to the list; space selects the first entry, Down moves on.
keys shift+Tab space
for _ in $(seq "$downs"); do keys Down; done
# Let the preview and the date box paint before the capture.
xdotool sleep 1
import -window "$win" -strip -define png:exclude-chunks=date,time "$out"
keys alt+f x
wait "$pid" 2>/dev/null || true
