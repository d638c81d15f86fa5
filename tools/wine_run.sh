#!/usr/bin/env bash
# Runs a Windows program of the build under Wine, in the prefix and on the display that
# tools/test_all.sh (or the caller) has prepared.
set -euo pipefail
: "${WINEPREFIX:?WINEPREFIX must name the test prefix}"
export WINEDEBUG=${WINEDEBUG:--all}
exec wine "$@"
