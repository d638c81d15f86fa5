#!/usr/bin/env bash
# The import check passes the program and refuses a program that imports the DPI functions
# that must be looked up at run time, naming each of them.
#
#   tests/imports/check_imports_test.sh CHECK_SCRIPT PROGRAM.exe PROBE.exe
set -uo pipefail
check=$1 program=$2 probe=$3
failures=0

if ! "$check" "$program" >/dev/null; then
    echo "FAIL: $program is refused" >&2
    failures=$((failures + 1))
fi

message=$("$check" "$probe" 2>&1 >/dev/null)
status=$?
if [[ $status -eq 0 ]]; then
    echo "FAIL: $probe passes" >&2
    failures=$((failures + 1))
fi
for function in SetThreadDpiAwarenessContext GetDpiForWindow GetDpiForMonitor \
    SetThreadDpiHostingBehavior SetDialogDpiChangeBehavior; do
    if [[ $message != *"not looked up at run time:"*" $function"* ]]; then
        echo "FAIL: the refusal does not name $function: $message" >&2
        failures=$((failures + 1))
    fi
done
[[ $failures -eq 0 ]] && echo "check_imports_test: passed"
exit $((failures > 0))
