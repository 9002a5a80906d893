#!/bin/bash
# Starts the real program, ends it through its menu, and checks that Env
# holds the settings file and both histories.
# Usage: start_exit_smoke.sh <Kaltemor executable>
set -eu
. "$(dirname "$0")/smoke_lib.sh"

install_copy "$1"
start_app
exit_through_menu
expect_env_files
grep -q $'^gMask=\\*\\.jpg\r$' "$APP_DIR/Env/Kaltemor.ini" || fail "settings lack the default mask"
echo "ok"
