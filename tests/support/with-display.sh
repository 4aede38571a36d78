#!/usr/bin/env bash
# Runs a GUI test on a display: the current one when DISPLAY is set, otherwise a
# private Xvfb started by xvfb-run -a. Listing the tests needs no display.
for arg in "$@"; do
    if [[ "$arg" == "--gtest_list_tests" ]]; then
        exec "$@"
    fi
done
if [[ -n "${DISPLAY:-}" ]]; then
    exec "$@"
fi
# -noreset keeps the server from resetting between clients.
exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$@"
