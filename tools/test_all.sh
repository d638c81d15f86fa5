#!/usr/bin/env bash
# Installs what is missing, builds both builds and runs every check:
#   1. build build/native (unit tests) and build/windows (mirelo.exe, Windows tests); check
#      that mirelo.exe imports no DLL beyond Windows' own (tools/check_imports.sh)
#   2. the release: installer and portable zip in build/dist (tools/package.sh), and the same
#      release built again from a copy of the tree at another path, byte for byte the same
#      (tools/check_reproducible.sh)
#   3. clang-format 14 over every *.h / *.cpp outside build/
#   4. unit tests (native ctest)
#   5. Windows tests (ctest under Wine, on a private Xvfb: tools/wine_session.sh), and those of
#      the capture and the overlay again at the system DPIs 120, 144 and 192
#   6. end-to-end tests (tests/e2e/run_e2e.py, its modules side by side), the installer's among
#      them, on the products of step 2
# The last line is "N passed, N failed": every test counts once, the format check counts once,
# and a build that fails counts as one failure (its tests cannot run). Exit status 0 only when
# nothing failed.
# MIRELO_NATIVE_BUILD and MIRELO_WINDOWS_BUILD choose other build folders, MIRELO_DIST_DIR
# another folder for the release (relative to the work tree or absolute).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
native=${MIRELO_NATIVE_BUILD:-build/native}
windows=${MIRELO_WINDOWS_BUILD:-build/windows}
dist=${MIRELO_DIST_DIR:-build/dist}

passed=0
failed=0
# The Windows tests that take the screen or show the overlay.
scaled_windows_tests='CaptureSources|Overlay|RegionChosen|DpiAwareness|Clipboard'
summary=()
log_dir=$(mktemp -d "${TMPDIR:-/tmp}/mirelo_test_all.XXXXXX")
trap 'rm -rf "$log_dir"' EXIT

note() {  # step, passed, failed
    passed=$((passed + $2))
    failed=$((failed + $3))
    summary+=("$(printf '%-16s %4d passed, %4d failed' "$1" "$2" "$3")")
}

# ctest prints "NN% tests passed, F tests failed out of T"; no tests at all is no line.
count_ctest() {  # step, log, exit status
    local line total bad
    line=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$2" | tail -n1)
    if [[ -z $line ]]; then
        if [[ $3 -ne 0 ]]; then note "$1" 0 1; else note "$1" 0 0; fi
        return
    fi
    bad=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
    total=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$line")
    note "$1" $((total - bad)) "$bad"
}

echo "== packages"
if ! tools/install_packages.sh; then
    echo "packages are missing; nothing can be built"
    echo "0 passed, 1 failed"
    exit 1
fi

echo "== build native"
native_ok=0
if cmake -S . -B "$native" -G Ninja && cmake --build "$native"; then
    native_ok=1
else
    note "build native" 0 1
fi

echo "== build windows"
windows_ok=0
if cmake -S . -B "$windows" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake &&
    cmake --build "$windows"; then
    windows_ok=1
else
    note "build windows" 0 1
fi

if [[ $windows_ok == 1 ]]; then
    echo "== imports"
    if tools/check_imports.sh "$windows/mirelo.exe"; then
        note "imports" 1 0
    else
        note "imports" 0 1
    fi

    echo "== package"
    if MIRELO_WINDOWS_BUILD="$windows" MIRELO_DIST_DIR="$dist" tools/package.sh; then
        note "package" 1 0
    else
        note "package" 0 1
    fi

    echo "== reproducible"
    if tools/check_reproducible.sh "$windows" "$dist"; then
        note "reproducible" 1 0
    else
        note "reproducible" 0 1
    fi
fi

echo "== format"
format=clang-format-14
command -v "$format" >/dev/null || format=clang-format
if ! "$format" --version | grep -q 'version 14\.'; then
    echo "clang-format 14 is needed, found: $("$format" --version)"
    note "format" 0 1
else
    mapfile -d '' sources < <(find . \( -path ./build -o -path ./.git \) -prune -o \
        -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)
    if "$format" --dry-run -Werror "${sources[@]}"; then
        note "format" 1 0
    else
        note "format" 0 1
    fi
fi

if [[ $native_ok == 1 ]]; then
    echo "== unit tests"
    status=0
    ctest --test-dir "$native" --output-on-failure -j"$(nproc)" --timeout 300 \
        2>&1 | tee "$log_dir/unit.log" || status=$?
    count_ctest "unit" "$log_dir/unit.log" "$status"
fi

if [[ $windows_ok == 1 ]]; then
    echo "== windows tests"
    status=0
    # One after another: the tests share the prefix's registry and the one display.
    tools/wine_session.sh "$windows" -- ctest --test-dir "$windows" --output-on-failure \
        --timeout 300 2>&1 | tee "$log_dir/windows.log" || status=$?
    count_ctest "windows" "$log_dir/windows.log" "$status"

    # The capture and overlay tests again at the other usual scales: every range and every
    # region gives the same pixels whatever the system DPI.
    for dpi in 120 144 192; do
        echo "== windows tests at LogPixels $dpi"
        status=0
        tools/wine_session.sh "$windows" -- tools/with_log_pixels.sh "$dpi" -- \
            ctest --test-dir "$windows" --output-on-failure --timeout 300 \
            -R "$scaled_windows_tests" 2>&1 | tee "$log_dir/windows-$dpi.log" || status=$?
        count_ctest "windows at $dpi dpi" "$log_dir/windows-$dpi.log" "$status"
    done

    echo "== end-to-end tests"
    status=0
    # Wine is slower on a small machine; the harness stretches every wait by this factor.
    if [[ -z ${MIRELO_E2E_TIMEOUT_SCALE:-} ]] && (($(nproc) <= 4)); then
        export MIRELO_E2E_TIMEOUT_SCALE=2
    fi
    # The harness stops everything it started when told to end (SIGTERM from timeout).
    mkdir -p "$dist"
    MIRELO_BUILD_DIR="$(cd "$windows" && pwd)" MIRELO_DIST_DIR="$(cd "$dist" && pwd)" \
        timeout --signal=TERM 2700 \
        python3 tests/e2e/run_e2e.py 2>&1 | tee "$log_dir/e2e.log" || status=$?
    line=$(grep -E '^[0-9]+ passed, [0-9]+ failed' "$log_dir/e2e.log" | tail -n1)
    if [[ -n $line ]]; then
        e2e_passed=$(sed -E 's/^([0-9]+) passed.*/\1/' <<<"$line")
        e2e_failed=$(sed -E 's/^[0-9]+ passed, ([0-9]+) failed.*/\1/' <<<"$line")
        [[ $status -ne 0 && $e2e_failed -eq 0 ]] && e2e_failed=1
        note "end-to-end" "$e2e_passed" "$e2e_failed"
    else
        note "end-to-end" 0 1
    fi
fi

echo "== summary"
printf '%s\n' "${summary[@]}"
echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
