#!/usr/bin/env bash
# Fails when a Windows program imports a DLL that is not Windows' own, so that mirelo.exe stays
# one file that runs on a plain Windows: the C++ runtime, zlib and libjpeg-turbo are linked in.
# Fails as well when it imports one of the DPI functions that older Windows and Wine 8 lack: the
# program looks those up at run time, and an import of one would keep it from starting there.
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

# Functions the program may only look up with GetProcAddress.
run_time_only=" SetThreadDpiAwarenessContext GetDpiForWindow GetDpiForMonitor
SetThreadDpiHostingBehavior SetDialogDpiChangeBehavior "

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
# The member names of the import table: "<vma> <hint> <name>" under each DLL Name.
mapfile -t functions < <("$objdump" -p "$1" |
    sed -n 's/^[[:space:]]*[0-9a-fA-F]\{1,\}[[:space:]]\{1,\}[0-9]\{1,\}[[:space:]]\{1,\}\([A-Za-z_][A-Za-z0-9_]*\)$/\1/p')
static_only=()
for function in "${functions[@]}"; do
    [[ $run_time_only == *[[:space:]]$function[[:space:]]* ]] && static_only+=("$function")
done
echo "check_imports: $1 imports ${imported[*]}"
status=0
if [[ ${#foreign[@]} -gt 0 ]]; then
    echo "check_imports: not Windows' own: ${foreign[*]}" >&2
    status=1
fi
if [[ ${#static_only[@]} -gt 0 ]]; then
    echo "check_imports: imported, not looked up at run time: ${static_only[*]}" >&2
    status=1
fi
exit $status
