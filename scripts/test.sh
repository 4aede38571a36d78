#!/usr/bin/env bash
# Installs what is missing, builds Vantorel (optimised, assertions on, warnings
# as errors) and runs every test. Each GUI test starts a private X display of its
# own (tests/support/with-display.sh), so no test takes another's keyboard focus.
#   VANTOREL_BUILD_DIR  build folder (default: build)
#   VANTOREL_SANITIZE=1 build with AddressSanitizer and UndefinedBehaviorSanitizer
# Prints the time of each step (configure, build, test) as it ends; with
# VANTOREL_TIMES_FILE set, also appends them to that file (.ci/run does).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

scripts/setup.sh

build_dir="${VANTOREL_BUILD_DIR:-build}"
sanitize=OFF
bench=ON
stage=build
if [[ "${VANTOREL_SANITIZE:-}" == "1" ]]; then
    # Benchmarks measure nothing useful under the sanitizers.
    sanitize=ON
    bench=OFF
    stage=sanitizers
fi

step_start=$SECONDS
step_done() {
    local line
    line=$(printf '%-10s %-9s %5d s' "$stage" "$1" $((SECONDS - step_start)))
    echo "test.sh: $line"
    if [[ -n "${VANTOREL_TIMES_FILE:-}" ]]; then
        echo "$line" >>"$VANTOREL_TIMES_FILE"
    fi
    step_start=$SECONDS
}

# Ninja for a new build folder; a folder made earlier keeps its generator.
generator=()
if [[ ! -f "$build_dir/CMakeCache.txt" ]] && command -v ninja >/dev/null; then
    generator=(-G Ninja)
fi
cmake -S . -B "$build_dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DVANTOREL_ASSERTIONS=ON \
    -DVANTOREL_WERROR=ON -DVANTOREL_SANITIZE="$sanitize" -DVANTOREL_BUILD_BENCH="$bench"
step_done configure
cmake --build "$build_dir" -j2
step_done build

cd "$build_dir"
status=0
ctest --output-on-failure -j2 "$@" || status=$?
step_done test
exit "$status"
