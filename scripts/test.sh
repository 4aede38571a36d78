#!/usr/bin/env bash
# Installs what is missing, builds Vantorel (optimised, assertions on, warnings
# as errors) and runs every test. GUI tests share one private X display.
#   VANTOREL_BUILD_DIR  build folder (default: build)
#   VANTOREL_SANITIZE=1 build with AddressSanitizer and UndefinedBehaviorSanitizer
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

scripts/setup.sh

build_dir="${VANTOREL_BUILD_DIR:-build}"
sanitize=OFF
bench=ON
if [[ "${VANTOREL_SANITIZE:-}" == "1" ]]; then
    # Benchmarks measure nothing useful under the sanitizers.
    sanitize=ON
    bench=OFF
fi

cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DVANTOREL_ASSERTIONS=ON -DVANTOREL_WERROR=ON \
    -DVANTOREL_SANITIZE="$sanitize" -DVANTOREL_BUILD_BENCH="$bench"
cmake --build "$build_dir" -j2

cd "$build_dir"
if [[ -n "${DISPLAY:-}" ]]; then
    ctest --output-on-failure -j2 "$@"
else
    # -noreset: Xvfb otherwise resets whenever its last client leaves, and a test
    # that connects during the reset gets "cannot open display".
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure -j2 "$@"
fi
