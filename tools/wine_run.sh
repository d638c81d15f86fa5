#!/usr/bin/env bash
# Runs a Windows program of the build under Wine, in the prefix and on the display that
# tools/wine_session.sh has prepared (ctest uses this as its cross-compiling emulator):
#   tools/wine_session.sh build/windows -- ctest --test-dir build/windows --output-on-failure
set -euo pipefail
: "${WINEPREFIX:?WINEPREFIX must name the test prefix}"
export WINEDEBUG=${WINEDEBUG:--all}
exec wine "$@"
