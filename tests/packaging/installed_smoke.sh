#!/bin/bash
# Installs the program into a fresh prefix, makes the prefix read-only and
# runs the installed `Kaltemor` twice as an ordinary user in a real X server:
# it must open without a message, keep its settings under ~/.config/Kaltemor/Env/
# and start the second time with what the first run saved.
# Usage: installed_smoke.sh <build folder>
set -eu
build=$1
here=$(cd "$(dirname "$0")" && pwd)

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
chmod 755 "$work"
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "install failed"; }
chmod -R a-w "$prefix"

home="$work/home"
photos="$work/photos"
scripts="$work/scripts"
mkdir "$home" "$photos" "$scripts"
# The checkout may sit where the ordinary user cannot look (root's home, a
# private temporary folder): the session's scripts go with the prefix.
cp "$here/installed_session.sh" "$here/../smoke/smoke_lib.sh" "$scripts/"
chmod -R a+rX "$scripts"
printf 'listed by name only' >"$photos/a.jpg"

# As root, the run goes to `nobody`, who owns nothing in the prefix.
if [ "$(id -u)" -eq 0 ]; then
    chown -R nobody:nogroup "$home"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --inh-caps=-all --bounding-set=-all)
else
    as_user=()
fi
# A clean environment, keeping only the sanitizers' settings of a checked build.
keep=()
for name in ASAN_OPTIONS UBSAN_OPTIONS; do
    [ -z "${!name:-}" ] || keep+=("$name=${!name}")
done
"${as_user[@]}" env -i PATH="$prefix/bin:/usr/bin:/bin" HOME="$home" LANG=C.UTF-8 "${keep[@]}" \
    xvfb-run -a -s "-screen 0 1024x768x24" \
    bash "$scripts/installed_session.sh" "$prefix" "$photos" "$scripts/smoke_lib.sh" \
    || fail "the session as an ordinary user failed"

env_dir="$home/.config/Kaltemor/Env"
for f in Kaltemor.ini Hist1.dat Hist2.dat; do
    [ -f "$env_dir/$f" ] || fail "~/.config/Kaltemor/Env/$f was not written"
done
grep -q $'^gMask=a\\.\\*\r$' "$env_dir/Kaltemor.ini" || fail "settings: $(cat "$env_dir/Kaltemor.ini")"
[ "$(cat "$env_dir/Hist1.dat")" = "$photos"$'\r' ] || fail "folder history: $(od -c "$env_dir/Hist1.dat")"
[ ! -e "$prefix/bin/Env" ] || fail "an Env folder appeared in the prefix"
echo "ok"
