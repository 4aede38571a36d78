#!/usr/bin/env bash
# Installs what is missing, builds Vantorel (optimised, assertions on, warnings
# as errors) and runs every test. Each GUI test starts a private X display of its
# own (tests/support/with-display.sh), so no test takes another's keyboard focus.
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
ctest --output-on-failure -j2 "$@"
