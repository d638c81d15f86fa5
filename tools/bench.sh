#!/usr/bin/env bash
# Builds the Windows programs and runs the benchmark; see bench/README.md.
#
#   tools/bench.sh [--quick] [--only steps|latency|continuous] [--out DIR] ...
#
# The builds go to build/bench-win and build/bench-native (MIRELO_BENCH_BUILD and
# MIRELO_BENCH_NATIVE_BUILD override them); the results to build/bench/bench_results.md.
# Every other argument is handed to bench/run_bench.py, which
# starts its own Xvfb, Wine prefix and desktop and stops exactly those at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# What the builds and the program under Wine need, then the tools measured beside it.
"$root/tools/install_packages.sh"
"$root/tools/install_packages.sh" "$root/bench/packages.txt"
build=${MIRELO_BENCH_BUILD:-$root/build/bench-win}
cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$build" --target mirelo mirelo_capture_bench mirelo_show_picture \
    mirelo_e2e_helper png_options_bench mirelo_overlay_bench
native=${MIRELO_BENCH_NATIVE_BUILD:-$root/build/bench-native}
cmake -S "$root" -B "$native" -G Ninja >/dev/null
cmake --build "$native" --target png_options_bench
exec python3 "$root/bench/run_bench.py" --build "$build" --native-build "$native" "$@"
