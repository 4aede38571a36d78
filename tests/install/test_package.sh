#!/usr/bin/env bash
# Builds the Debian package with cpack from what the build made, unpacks it
# into a temporary root, and starts its program there as a new user would:
# a fresh HOME, no XDG_DATA_HOME, no VANTOREL_DATA_DIR. The program must copy
# the shipped database into ~/.local/share/vantorel, show its window, close
# cleanly on SIGTERM writing sv.dat there, and leave no helper process behind.
# Its manual page must render.
#   test_package.sh <build folder> <source folder>
set -euo pipefail
build=$1
source=$2
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

for tool in cpack dpkg-deb dpkg-shlibdeps file man; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (scripts/setup.sh installs it)"
        exit 77
    fi
done

work=$(mktemp -d)
program_pid=""
cleanup() {
    if [[ -n "$program_pid" ]] && running "$program_pid"; then
        kill -KILL "$program_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# The package.
(cd "$build" && cpack -G DEB -B "$work/package") >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log"
    fail "cpack could not build the package"
}
debs=("$work"/package/vantorel_*.deb)
[[ ${#debs[@]} -eq 1 && -f "${debs[0]}" ]] || fail "expected one vantorel_*.deb, found: ${debs[*]}"
deb=${debs[0]}
echo "package: $(basename "$deb")"

[[ "$(dpkg-deb -f "$deb" Package)" == vantorel ]] || fail "package name"
[[ "$(dpkg-deb -f "$deb" Version)" == 1.0.0 ]] || fail "package version: $(dpkg-deb -f "$deb" Version)"
[[ -n "$(dpkg-deb -f "$deb" Maintainer)" ]] || fail "no maintainer"
depends=$(dpkg-deb -f "$deb" Depends)
echo "depends: $depends"
depends_names=$(echo "$depends" | tr ',|' '\n\n' | awk '{print $1}')
for library in libgtkmm-3.0-1v5 libwebkit2gtk-4.1-0 libxml2 libcurl4 libc6 libstdc++6; do
    grep -qxF "$library" <<<"$depends_names" || fail "Depends lacks $library: $depends"
done

# Exactly the installed files, under /usr.
dpkg-deb -x "$deb" "$work/root"
expected=(
    usr/bin/vantorel
    usr/share/vantorel/dirdata.xml
    usr/share/applications/org.vantorel.Vantorel.desktop
    usr/share/metainfo/org.vantorel.Vantorel.metainfo.xml
    usr/share/icons/hicolor/scalable/apps/org.vantorel.Vantorel.svg
    usr/share/man/man1/vantorel.1.gz
)
for size in 16 32 48 64 128 256; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/org.vantorel.Vantorel.png")
done
actual=$(cd "$work/root" && find . -type f | sed 's|^\./||' | sort)
if [[ "$actual" != "$(printf '%s\n' "${expected[@]}" | sort)" ]]; then
    diff <(printf '%s\n' "${expected[@]}" | sort) <(echo "$actual") || true
    fail "the package's files differ from the expected ones (< expected, > packaged)"
fi
for size in 16 32 48 64 128 256; do
    file "$work/root/usr/share/icons/hicolor/${size}x${size}/apps/org.vantorel.Vantorel.png" |
        grep -q "PNG image data, $size x $size" || fail "the ${size}x${size} icon is not $size pixels wide"
done
cmp "$work/root/usr/share/vantorel/dirdata.xml" "$source/data/dirdata.xml" || fail "shipped database differs"
grep -qx "Exec=vantorel" "$work/root/usr/share/applications/org.vantorel.Vantorel.desktop" || fail "desktop Exec"
problem=$(man_page_renders "$work/root/usr/share/man/man1/vantorel.1.gz") || fail "$problem"

# A new user's first start.
home="$work/home"
mkdir -p "$home"
data="$home/.local/share/vantorel"
# A clean environment, as a desktop session gives it; a sanitizer build keeps
# the sanitizers' settings.
environment=(PATH="$work/root/usr/bin:/usr/bin:/bin" HOME="$home" DISPLAY="$DISPLAY" LANG=C.UTF-8)
# The test's own session bus: without one, GLib may start a bus for the display
# that lives on after the program.
if [[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]]; then
    environment+=(DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS")
fi
for name in XAUTHORITY ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS; do
    if [[ -n "${!name:-}" ]]; then
        environment+=("$name=${!name}")
    fi
done
env -i "${environment[@]}" "$work/root/usr/bin/vantorel" >"$work/out.log" 2>"$work/err.log" &
program_pid=$!

started() {
    [[ -f "$data/dirdata.xml" ]] && catches_signal "$program_pid" 15 &&
        [[ -n "$(processes_with_home "$home" | grep -vx "$program_pid")" ]]
}
if ! wait_until 60 started; then
    cat "$work/err.log"
    running "$program_pid" || fail "the program ended at start-up"
    fail "the program did not start: no database copied, no SIGTERM handler or no web process"
fi
cmp "$data/dirdata.xml" "$source/data/dirdata.xml" || fail "the database copied into the data folder differs"
[[ ! -e "$data/sv.dat" ]] || fail "sv.dat exists before the program closed"
helpers=$(processes_with_home "$home" | grep -vx "$program_pid" || true)
echo "running: $program_pid with helpers $(echo $helpers)"

kill -TERM "$program_pid"
wait_until 30 not_running "$program_pid" || fail "the program did not close on SIGTERM"
status=0
wait "$program_pid" || status=$?
program_pid=""
[[ $status -eq 0 ]] || fail "the program ended with status $status on SIGTERM"
[[ -f "$data/sv.dat" ]] || fail "closing did not write $data/sv.dat"
file_is "$data/sv.dat" $'\n0\n' || fail "unexpected sv.dat: $(od -c "$data/sv.dat")"

if ! wait_until 20 no_process_with_home "$home"; then
    describe_processes_with_home "$home"
    fail "processes left behind"
fi
if [[ -s "$work/err.log" ]]; then
    echo "the program's messages:"
    cat "$work/err.log"
fi
echo "PASS"
