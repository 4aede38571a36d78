#!/usr/bin/env bash
# scripts/run.sh --no-build on the demo, with the built program and demo site:
# the site starts and the demo data folder's database points at it; sv.dat is
# kept from one run to the next; and however the demo ends (the window closes,
# Ctrl+C in the terminal, the script is stopped) the program closes cleanly,
# the site stops and no process is left behind. With --own-data the program
# starts alone on the user's data folder and Ctrl+C closes it cleanly too. The
# damaged copy of the database lies beside the demo's, or is the demo's with
# --damaged-database.
#   test_run_demo.sh <source folder> <vantorel> <vantorel-demo-site>
set -euo pipefail
source_dir=$1
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

work=$(mktemp -d)
build="$work/build"
home="$work/home"
demo="$build/demo-data"
mkdir -p "$build/src" "$build/tools/demo-site" "$home"
program=$(readlink -f "$2")
ln -s "$2" "$build/src/vantorel"
ln -s "$3" "$build/tools/demo-site/vantorel-demo-site"
# The demo's update key pair, made by the build beside the site.
ln -s "$(dirname "$(readlink -f "$3")")/demo-key" "$build/tools/demo-site/demo-key"
demo_key=$(sed -n 2p "$build/tools/demo-site/demo-key/demo-update.pub")

run_pid=""
cleanup() {
    if [[ -n "$run_pid" ]] && running "$run_pid"; then
        kill -TERM "$run_pid" 2>/dev/null || true
        wait_until 20 not_running "$run_pid" || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# Starts the demo in a process group of its own, as a terminal would, and
# waits until the site serves and the program handles SIGTERM. Sets run_pid,
# site_pid, program_pid and port. (A command started with & here would ignore
# SIGINT, and a script that starts ignoring it cannot trap it: env gives it
# back its default, as a terminal's foreground job has it.) Options for run.sh
# may follow.
start_demo() {
    # Emptied here, before the start: the shell started with & empties it only
    # when it runs, and a look before that would still find the last run's lines.
    : >"$work/run.log"
    HOME="$home" VANTOREL_BUILD_DIR="$build" env --default-signal=INT setsid "$source_dir/scripts/run.sh" --no-build \
        "$@" >"$work/run.log" 2>&1 &
    run_pid=$!
    wait_until 30 grep -q "^Demo directory site: " "$work/run.log" || {
        cat "$work/run.log"
        fail "run.sh did not start the demo site"
    }
    local line
    line=$(grep "^Demo directory site: " "$work/run.log")
    [[ "$line" =~ ^Demo\ directory\ site:\ http://127\.0\.0\.1:([0-9]+)/\ \(process\ ([0-9]+)\)$ ]] ||
        fail "unexpected line: $line"
    port=${BASH_REMATCH[1]}
    site_pid=${BASH_REMATCH[2]}
    program_pid=""
    program_up() {
        program_pid=$(child_named "$run_pid" vantorel || true)
        [[ -n "$program_pid" ]] && catches_signal "$program_pid" 15
    }
    wait_until 60 program_up || {
        cat "$work/run.log"
        fail "run.sh did not start the program"
    }
    grep -q "submiturl=\"http://127.0.0.1:$port/" "$demo/dirdata.xml" || fail "the demo database does not point at the site"
    # The program trusts the demo key, with which the site signs its database.
    tr '\0' '\n' <"/proc/$program_pid/environ" | grep -qx "VANTOREL_UPDATE_PUBLIC_KEY=$demo_key" ||
        fail "the program does not trust the demo update key"
}

# Waits for run.sh to end with the given status and checks that nothing of
# the demo is left.
expect_end() {
    wait_until 30 not_running "$run_pid" || fail "run.sh did not end"
    local status=0
    wait "$run_pid" || status=$?
    run_pid=""
    [[ $status -eq $1 ]] || {
        cat "$work/run.log"
        fail "run.sh ended with status $status, not $1"
    }
    running "$site_pid" && fail "the demo site $site_pid is still running"
    running "$program_pid" && fail "the program $program_pid is still running"
    if ! wait_until 20 no_process_with_home "$home"; then
        describe_processes_with_home "$home"
        fail "processes left behind"
    fi
    return 0
}

echo "1. The user closes the window: the program writes sv.dat, the site stops."
start_demo
first_port=$port
kill -TERM "$program_pid"
expect_end 0
file_is "$demo/sv.dat" $'\n0\n' || fail "sv.dat after a first run: $(od -c "$demo/sv.dat")"
grep -q "submiturl=\"http://127.0.0.1:$port/damaged/gone/submit.html\"" "$demo/dirdata-damaged.xml" ||
    fail "the damaged copy of the database does not point at the site"
grep -q "Demo Gone Directory" "$demo/dirdata.xml" && fail "the demo's own database lists the damaged directories"

echo "2. A profile made in the demo is still there next time; Ctrl+C ends the demo."
profile=$'Demo\n1\nDemo\nhttp://site.example/\nMy site\nAbout my site\nComputers\nSoftware\nkeys\nme@site.example\nAnn\nLee\n1\nDemo Plain Directory\n'
printf '%s' "$profile" >"$demo/sv.dat"
start_demo
echo "   ports: $first_port, then $port"
kill -INT -- "-$run_pid"
expect_end 130
file_is "$demo/sv.dat" "$profile" || fail "sv.dat was not kept: $(od -c "$demo/sv.dat")"

echo "3. The script itself is stopped: it closes the program and stops the site."
start_demo
kill -TERM "$run_pid"
expect_end 143
file_is "$demo/sv.dat" "$profile" || fail "sv.dat was not kept: $(od -c "$demo/sv.dat")"
echo "4. --damaged-database: the demo starts on the damaged copy."
start_demo --damaged-database
grep -q "submiturl=\"http://127.0.0.1:$port/damaged/parked/\"" "$demo/dirdata.xml" ||
    fail "the demo does not start on the damaged copy"
kill -TERM "$program_pid"
expect_end 0

echo "5. --own-data: no demo site, the user's own data folder; Ctrl+C closes the program cleanly."
HOME="$home" VANTOREL_BUILD_DIR="$build" env --default-signal=INT setsid "$source_dir/scripts/run.sh" --own-data \
    --no-build >"$work/run.log" 2>&1 &
run_pid=$!
site_pid=""
own_program_up() {
    program_pid=$(child_named "$run_pid" vantorel || true)
    [[ -n "$program_pid" ]] && catches_signal "$program_pid" 15
}
wait_until 60 own_program_up || fail "run.sh --own-data did not start the program"
[[ "$(readlink "/proc/$program_pid/exe")" == "$program" ]] || fail "run.sh --own-data started something else"
for pid in $(processes_with_home "$home"); do
    [[ "$(cat "/proc/$pid/comm" 2>/dev/null)" != vantorel-demo* ]] || fail "--own-data started the demo site"
done
tr '\0' '\n' <"/proc/$program_pid/environ" | grep -q "^VANTOREL_UPDATE_PUBLIC_KEY=" &&
    fail "--own-data trusts the demo update key"
kill -INT -- "-$run_pid"
expect_end 130
own="$home/.local/share/vantorel"
file_is "$own/sv.dat" $'\n0\n' || fail "no sv.dat written in $own"
cmp "$own/dirdata.xml" "$source_dir/data/dirdata.xml" || fail "the shipped database was not copied into $own"
echo "PASS"
