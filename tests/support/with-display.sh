#!/usr/bin/env bash
# Runs a GUI test on a display and a session bus of its own: a private Xvfb that lives as long as
# the test. Tests run side by side, and on a shared display one test's window
# takes the keyboard focus from another's, so a key sent to the list goes
# nowhere. VANTOREL_TEST_DISPLAY=current runs on $DISPLAY instead (to watch a
# test). Listing the tests needs no display.
set -uo pipefail
for arg in "$@"; do
    if [[ "$arg" == "--gtest_list_tests" ]]; then
        exec "$@"
    fi
done
if [[ "${VANTOREL_TEST_DISPLAY:-}" == "current" && -n "${DISPLAY:-}" ]]; then
    exec "$@"
fi
if ! command -v Xvfb >/dev/null; then
    echo "with-display.sh: Xvfb is not installed (scripts/setup.sh installs it)" >&2
    exit 1
fi

# Xvfb picks a free display number itself and writes it once it accepts
# clients, so two tests starting at once never race for a number.
exec {from_xvfb}< <(exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp -noreset 2>/dev/null)
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null' EXIT
trap 'exit 143' TERM INT
if ! read -r display <&"$from_xvfb" || [[ -z "$display" ]]; then
    echo "with-display.sh: Xvfb did not start" >&2
    exit 1
fi
exec {from_xvfb}<&-
# A session bus of its own too, for the same reason: one-window-per-folder
# asks the bus, and a bus started for the display would outlive the test.
if [[ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]] && command -v dbus-run-session >/dev/null; then
    DISPLAY=":$display" dbus-run-session -- "$@"
else
    DISPLAY=":$display" "$@"
fi
