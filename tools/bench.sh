#!/usr/bin/env bash
# Builds the Windows programs and runs the benchmark; see bench/README.md.
#
#   tools/bench.sh [--quick] [--only steps|latency|continuous] [--out DIR] ...
#
# The build goes to build/bench-win (MIRELO_BENCH_BUILD overrides it); the results to
# build/bench/bench_results.md. Every other argument is handed to bench/run_bench.py, which
# starts its own Xvfb, Wine prefix and desktop and stops exactly those at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MIRELO_BENCH_BUILD:-$root/build/bench-win}
cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$build" --target mirelo mirelo_capture_bench mirelo_show_picture
exec python3 "$root/bench/run_bench.py" --build "$build" "$@"
