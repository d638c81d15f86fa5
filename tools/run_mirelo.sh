#!/usr/bin/env bash
# Installs what is missing, builds mirelo.exe into build/windows and starts it under Wine.
#   With DISPLAY set: Mirelo runs on that display until it is ended from its tray menu.
#   Without DISPLAY: it runs on a private Xvfb inside a Wine virtual desktop; the hotkey
#   Ctrl+Shift+F12 is pressed once, the path of the saved shot is printed, and everything
#   that was started is stopped again.
# The Wine prefix is build/windows/wineprefix (created on first use); MIRELO_WINDOWS_BUILD
# chooses another build folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${MIRELO_WINDOWS_BUILD:-build/windows}

tools/install_packages.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake >/dev/null
cmake --build "$build" --target mirelo

if [[ -n ${DISPLAY:-} ]]; then
    exec tools/wine_session.sh --current-display "$build" -- wine "$build/mirelo.exe"
fi
MIRELO_BUILD_DIR="$(cd "$build" && pwd)" exec python3 tools/run_headless_shot.py
