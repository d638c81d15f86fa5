#!/usr/bin/env bash
# Fails when a Windows program imports a DLL that is not Windows' own, so that mirelo.exe stays
# one file that runs on a plain Windows: the C++ runtime, zlib and libjpeg-turbo are linked in.
#
#   tools/check_imports.sh PROGRAM.exe
set -euo pipefail
[[ $# -eq 1 ]] || {
    echo "usage: $0 PROGRAM.exe" >&2
    exit 2
}
objdump=x86_64-w64-mingw32-objdump
command -v "$objdump" >/dev/null || objdump=objdump

# Every DLL that comes with Windows from Vista on and that the program may use.
windows_own=" advapi32.dll comctl32.dll comdlg32.dll dwmapi.dll gdi32.dll gdiplus.dll kernel32.dll
msvcrt.dll ole32.dll oleaut32.dll shell32.dll shlwapi.dll user32.dll uxtheme.dll version.dll
winmm.dll "

mapfile -t imported < <("$objdump" -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p')
if [[ ${#imported[@]} -eq 0 ]]; then
    echo "check_imports: no import table in $1" >&2
    exit 1
fi
foreign=()
for dll in "${imported[@]}"; do
    name=$(tr '[:upper:]' '[:lower:]' <<<"$dll")
    [[ $windows_own == *[[:space:]]$name[[:space:]]* ]] || foreign+=("$dll")
done
echo "check_imports: $1 imports ${imported[*]}"
if [[ ${#foreign[@]} -gt 0 ]]; then
    echo "check_imports: not Windows' own: ${foreign[*]}" >&2
    exit 1
fi
