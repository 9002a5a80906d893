#!/bin/bash
# Builds the Debian package from the build folder into a throw-away folder,
# unpacks it into a throw-away root and checks what a user would get.
# Usage: deb_package_test.sh <build folder> <desktop id> <version> "<icon sizes>"
set -eu
build=$1
id=$2
version=$3
sizes=$4

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

for tool in cpack dpkg-deb dpkg-shlibdeps; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (tools/install-deps.sh test)"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log"; fail "cpack failed"; }
arch=$(dpkg --print-architecture)
deb="$work/out/kaltemor_${version}_${arch}.deb"
[ -f "$deb" ] || fail "no $(basename "$deb"); cpack wrote: $(ls "$work/out")"

# Control fields: the name and version, and dependencies found by dpkg-shlibdeps.
[ "$(dpkg-deb -f "$deb" Package)" = kaltemor ] || fail "package name: $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version: $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libqt6widgets6 libjpeg62-turbo libwmf-0.2-7 'libicu[0-9]'; do
    grep -Eq "(^|, )$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done

root="$work/root"
dpkg -x "$deb" "$root"

# Exactly these files, nothing else.
expected="./usr/bin/Kaltemor
./usr/bin/kaltemor-exif
./usr/bin/kaltemor-wmf
./usr/share/applications/$id.desktop"
for size in $sizes; do
    expected="$expected
./usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
done
expected="$expected
./usr/share/metainfo/$id.metainfo.xml"
actual=$(cd "$root" && find . ! -type d | LC_ALL=C sort)
expected=$(LC_ALL=C sort <<<"$expected")
[ "$actual" = "$expected" ] || fail "file list differs:
$(diff <(echo "$expected") <(echo "$actual") || true)"

# The launcher starts the packaged program and shows the packaged icon.
desktop="$root/usr/share/applications/$id.desktop"
exec_line=$(grep '^Exec=' "$desktop") || fail "no Exec line"
program=${exec_line#Exec=}
[ "$program" = Kaltemor ] || fail "Exec is '$program'"
[ -x "$root/usr/bin/$program" ] || fail "usr/bin/$program is not an executable"
[ "$(grep '^Icon=' "$desktop")" = "Icon=$id" ] || fail "icon: $(grep '^Icon=' "$desktop")"
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/$id.metainfo.xml" \
    || fail "the metadata lacks release $version"

# The metadata, its launcher and its icons checked together, as they lie.
command -v appstreamcli >/dev/null || fail "appstreamcli is not installed (tools/install-deps.sh test)"
appstreamcli validate-tree --no-net --strict "$root" || fail "appstreamcli rejects the unpacked tree"

# Each icon is a PNG of its folder's size (width and height at bytes 16..23).
for size in $sizes; do
    png="$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
    [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$png is not a PNG"
    dims=$(od -An -j16 -N8 -tu1 "$png" | tr -s ' ' | sed 's/^ //')
    want=$(printf '%d %d %d %d %d %d %d %d' 0 0 $((size >> 8)) $((size & 255)) 0 0 $((size >> 8)) $((size & 255)))
    [ "$dims" = "$want" ] || fail "$png is not ${size}x${size} ($dims)"
done

# The packaged program is the installed build (Env in the user's folder),
# not the portable one: the same bytes as that build once stripped.
strip -o "$work/installed" "$build/packaging/bin/Kaltemor"
strip -o "$work/portable" "$build/Kaltemor"
cmp -s "$work/installed" "$root/usr/bin/Kaltemor" || fail "usr/bin/Kaltemor is not the installed build"
! cmp -s "$work/portable" "$root/usr/bin/Kaltemor" || fail "usr/bin/Kaltemor is the portable build"
echo "ok"
