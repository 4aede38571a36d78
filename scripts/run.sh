#!/usr/bin/env bash
# Installs what is missing, builds Vantorel and starts it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

scripts/setup.sh
build_dir="${VANTOREL_BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build_dir" -j2 --target vantorel
exec "$build_dir/src/vantorel" "$@"
