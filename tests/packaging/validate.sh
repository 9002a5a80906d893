#!/bin/bash
# Runs the desktop's own validator on a launcher or an AppStream file and
# fails on any complaint, warnings included.
# Usage: validate.sh desktop|metainfo <file>
set -u
kind=$1
file=$2
[ -f "$file" ] || { echo "FAIL: $file is missing"; exit 1; }
case "$kind" in
  desktop) tool=desktop-file-validate; cmd=(desktop-file-validate "$file") ;;
  metainfo) tool=appstreamcli; cmd=(appstreamcli validate --no-net --strict "$file") ;;
  *) echo "usage: validate.sh desktop|metainfo <file>"; exit 2 ;;
esac
command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (tools/install-deps.sh test)"; exit 1; }

out=$("${cmd[@]}" 2>&1)
rc=$?
echo "$out"
[ "$rc" -eq 0 ] || { echo "FAIL: $tool exited with $rc"; exit 1; }
if [ "$kind" = desktop ] && [ -n "$out" ]; then
  echo "FAIL: desktop-file-validate has remarks"
  exit 1
fi
echo "ok"
