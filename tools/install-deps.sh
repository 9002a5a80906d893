#!/bin/sh
# Installs the Debian packages Kaltemor needs to build, test and benchmark.
# Does nothing when every package is already present.
# Usage: tools/install-deps.sh [build|test|package|bench|fuzz]...   (default: build)
set -eu

BUILD_PKGS="cmake make g++ pkg-config qt6-base-dev libjpeg62-turbo-dev libicu-dev libwmf-dev fonts-ipafont-gothic fonts-urw-base35 qt6-translations-l10n"
TEST_PKGS="libgtest-dev xvfb xauth xdotool xclip x11-utils imagemagick openbox desktop-file-utils appstream dpkg-dev file"
# Building the Debian package: CPack needs dpkg-shlibdeps (dpkg-dev) and file.
PACKAGE_PKGS="dpkg-dev file"
BENCH_PKGS="jhead exiv2 libjpeg-turbo-progs hyperfine imagemagick python3"
FUZZ_PKGS="clang libclang-rt-14-dev"

want="$BUILD_PKGS"
for set in "$@"; do
  case "$set" in
    build) ;;
    test) want="$want $TEST_PKGS" ;;
    package) want="$want $PACKAGE_PKGS" ;;
    bench) want="$want $TEST_PKGS $BENCH_PKGS" ;;
    fuzz) want="$want $TEST_PKGS $FUZZ_PKGS" ;;
    *) echo "install-deps: unknown set '$set'" >&2; exit 2 ;;
  esac
done

missing=""
for p in $want; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    case " $missing " in *" $p "*) ;; *) missing="$missing $p" ;; esac
  fi
done
[ -z "$missing" ] && exit 0

echo "install-deps: installing:$missing"
if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing
