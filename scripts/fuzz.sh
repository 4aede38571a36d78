#!/usr/bin/env bash
# Builds one libFuzzer target with clang, in a build folder of its own, and
# runs it for a given time, starting from its seed corpus.
#   scripts/fuzz.sh <target> <seconds> [more libFuzzer options]
#   e.g. scripts/fuzz.sh fuzz_statefile 300
# The targets: fuzz_directorydb (the database loader and its queries),
# fuzz_statefile (sv.dat), fuzz_update_chunks (the update's stream checks),
# fuzz_directory_list (the import's list and CSV reader),
# fuzz_form_analysis (the import's reading of hostile pages: forms, fields,
# links, the form chosen and its mapping) and fuzz_minisign (the update's
# signature and key readers and its verifier).
#   VANTOREL_FUZZ_BUILD_DIR  build folder (default: build-fuzz)
# Seeds come from fuzz/corpus/<target>/ and are only read. New inputs go to
# <build folder>/fuzz-corpus/<target>/, crashing inputs to
# <build folder>/fuzz-artifacts/<target>/; keep a crashing input as a
# regression test under tests/ once it is fixed.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

if [[ $# -lt 2 ]]; then
    echo "usage: $0 <target> <seconds> [libFuzzer options]" >&2
    exit 2
fi
target="$1"
seconds="$2"
shift 2
build_dir="${VANTOREL_FUZZ_BUILD_DIR:-build-fuzz}"

CC=clang CXX=clang++ cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOREL_FUZZ=ON \
    -DVANTOREL_SANITIZE=ON -DVANTOREL_BUILD_TESTS=OFF -DVANTOREL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" -j2 --target "$target"

seeds="fuzz/corpus/$target"
work="$build_dir/fuzz-corpus/$target"
artifacts="$build_dir/fuzz-artifacts/$target"
mkdir -p "$work" "$artifacts"
[[ -d "$seeds" ]] || seeds=""

exec "$build_dir/fuzz/$target" -max_total_time="$seconds" -artifact_prefix="$artifacts/" -print_final_stats=1 \
    "$@" "$work" ${seeds:+"$seeds"}
