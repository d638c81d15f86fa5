#!/usr/bin/env bash
# Runs a command with the Wine prefix's system DPI set to DPI (HKCU\Control Panel\Desktop
# LogPixels), then puts the prefix's value back as it was. Runs inside tools/wine_session.sh,
# whose prefix it changes; every Wine program started by the command reads the new value.
#
#   tools/wine_session.sh build/windows -- tools/with_log_pixels.sh 144 -- ctest --test-dir build/windows
set -euo pipefail
: "${WINEPREFIX:?run inside tools/wine_session.sh}"
[[ $# -ge 2 ]] || {
    echo "usage: $0 DPI [--] COMMAND [ARGS...]" >&2
    exit 2
}
dpi=$1
shift
[[ ${1:-} == "--" ]] && shift
[[ $dpi =~ ^[0-9]+$ ]] || {
    echo "$0: DPI must be a number, not '$dpi'" >&2
    exit 2
}

readonly key='HKCU\Control Panel\Desktop'
previous=$(wine reg query "$key" /v LogPixels 2>/dev/null | sed -n 's/.*LogPixels[[:space:]]*REG_DWORD[[:space:]]*//p' | tr -d '\r' || true)

restore() {
    if [[ -n $previous ]]; then
        wine reg add "$key" /v LogPixels /t REG_DWORD /d "$((previous))" /f >/dev/null
    else
        wine reg delete "$key" /v LogPixels /f >/dev/null 2>&1 || true
    fi
}
trap restore EXIT
wine reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
"$@"
