#!/usr/bin/env bash
# scripts/run.sh with no display: --help prints its usage and succeeds, a start
# fails at once with a clear message and installs and builds nothing.
#   test_run_without_display.sh <source folder>
set -euo pipefail
source=$1
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
no_display=(env -u DISPLAY -u WAYLAND_DISPLAY VANTOREL_BUILD_DIR="$work/build")

"${no_display[@]}" "$source/scripts/run.sh" --help >"$work/help" 2>&1 || fail "--help failed: $(cat "$work/help")"
grep -q "^usage: scripts/run.sh" "$work/help" || fail "--help prints no usage: $(cat "$work/help")"
grep -q -- "--own-data" "$work/help" || fail "--help does not explain --own-data"

for options in "" "--own-data" "--no-build"; do
    status=0
    # shellcheck disable=SC2086
    "${no_display[@]}" "$source/scripts/run.sh" $options >"$work/out" 2>"$work/err" || status=$?
    [[ $status -ne 0 ]] || fail "run.sh $options succeeded without a display"
    grep -q "^vantorel needs a graphical display: .*; try xvfb-run -a scripts/run.sh to check it starts" "$work/err" ||
        fail "run.sh $options: unclear message: $(cat "$work/err")"
    [[ ! -s "$work/out" ]] || fail "run.sh $options printed: $(cat "$work/out")"
    [[ ! -e "$work/build" ]] || fail "run.sh $options touched the build folder"
done

status=0
"${no_display[@]}" "$source/scripts/run.sh" --no-such-option >"$work/out" 2>&1 || status=$?
[[ $status -eq 2 ]] || fail "an unknown option gave status $status"
grep -q "unknown option: --no-such-option" "$work/out" || fail "unknown option: $(cat "$work/out")"
echo "PASS"
