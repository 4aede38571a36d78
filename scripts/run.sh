#!/usr/bin/env bash
# Installs what is missing, builds Vantorel and starts it: by default on a demo
# (a local demo directory site and a data folder whose database points at it),
# with --own-data on the user's own data folder. See usage below.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

usage() {
    cat <<'EOF'
usage: scripts/run.sh [--own-data] [--damaged-database] [--no-build] [--help]

Installs the Debian packages that are missing (scripts/setup.sh), builds
Vantorel and the demo directory site, and starts Vantorel on the demo: the demo
directory site runs on 127.0.0.1 and the data folder is <build>/demo-data,
whose dirdata.xml lists the demo directories at that site. Your demo profiles
and sent marks (<build>/demo-data/sv.dat) are kept from one run to the next.
Beside it, dirdata-damaged.xml is a damaged copy of that database: four more
directories whose pages went wrong, for the submission page check
(vantorel --check-pages <build>/demo-data/dirdata-damaged.xml while the demo
runs). demo-directories.txt lists web directories to import, served on
loopback hosts of their own (127.0.0.2 and on): directories of three script
families, a French form whose field names say nothing, two sites of a script
no shipped family knows, a form that needs review, a site without a form,
a dead address and a page the demo database lists already
(vantorel --import-directories <build>/demo-data/demo-directories.txt while
the demo runs). Closing Vantorel stops the demo site. Nothing needs the network.

  --own-data  start Vantorel on your own data folder, without the demo site:
              $VANTOREL_DATA_DIR when you set it, otherwise
              $XDG_DATA_HOME/vantorel (by default ~/.local/share/vantorel)
  --damaged-database
              start the demo on the damaged copy of its database, to see what
              Directories > Check Submission Pages reports; Settings > Update
              Directory Database brings the intact one back
  --no-build  install and build nothing; start what is already built
  --help      show this text and exit

Environment: VANTOREL_BUILD_DIR names the build folder (default: build).
EOF
}

own_data=0
damaged=0
build=1
for argument in "$@"; do
    case "$argument" in
    --help | -h)
        usage
        exit 0
        ;;
    --own-data) own_data=1 ;;
    --damaged-database) damaged=1 ;;
    --no-build) build=0 ;;
    *)
        echo "run.sh: unknown option: $argument" >&2
        usage >&2
        exit 2
        ;;
    esac
done

# Checked before anything slow: without a display the program cannot start.
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "vantorel needs a graphical display: neither DISPLAY nor WAYLAND_DISPLAY is set" \
        "(start it from a desktop session, or over ssh -X); try xvfb-run -a scripts/run.sh to check it starts" >&2
    exit 1
fi

build_dir="${VANTOREL_BUILD_DIR:-build}"
program="$build_dir/src/vantorel"
site="$build_dir/tools/demo-site/vantorel-demo-site"

if ((build)); then
    scripts/setup.sh
    if [[ ! -f "$build_dir/CMakeCache.txt" ]]; then
        cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
    fi
    targets=(vantorel)
    if ((!own_data)); then
        targets+=(vantorel-demo-site)
    fi
    cmake --build "$build_dir" -j2 --target "${targets[@]}"
fi
needed=("$program")
if ((!own_data)); then
    needed+=("$site")
fi
for executable in "${needed[@]}"; do
    if [[ ! -x "$executable" ]]; then
        echo "run.sh: $executable is not built; run scripts/run.sh without --no-build" >&2
        exit 1
    fi
done

# Stop signals and the end of the script stop the program and the demo site,
# by their ids. The program runs in the background of this script, so it and
# its web engine helpers ignore a Ctrl+C meant for the terminal's foreground
# job; the script then closes it with SIGTERM, as its close button does (sv.dat
# is written), instead of the helpers dying under it.
site_pid=""
program_pid=""
stop_all() {
    trap '' INT TERM
    if [[ -n "$site_pid" ]]; then
        kill -TERM "$site_pid" 2>/dev/null || true
    fi
    if [[ -n "$program_pid" ]]; then
        kill -TERM "$program_pid" 2>/dev/null || true
        wait "$program_pid" 2>/dev/null || true
    fi
    if [[ -n "$site_pid" ]]; then
        wait "$site_pid" 2>/dev/null || true
    fi
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

run_program() {
    "$program" &
    program_pid=$!
    local status=0
    wait "$program_pid" || status=$?
    program_pid=""
    exit "$status"
}

if ((own_data)); then
    run_program
fi

# The demo.
demo_dir="$(realpath -m "$build_dir/demo-data")"
mkdir -p "$demo_dir"
# The site writes the database pointing at its port and its damaged copy,
# then prints the port.
if ((damaged)); then
    coproc demo_site { exec "$site" --write-damaged-dirdata "$demo_dir/dirdata.xml" \
        --write-import-list "$demo_dir/demo-directories.txt"; }
else
    coproc demo_site { exec "$site" --write-dirdata "$demo_dir/dirdata.xml" \
        --write-damaged-dirdata "$demo_dir/dirdata-damaged.xml" \
        --write-import-list "$demo_dir/demo-directories.txt"; }
fi
# shellcheck disable=SC2154 # set by coproc
site_pid=$demo_site_PID
port=""
if ! read -r -t 30 -u "${demo_site[0]}" port || [[ ! "$port" =~ ^[0-9]+$ ]]; then
    echo "run.sh: the demo directory site did not start" >&2
    exit 1
fi

export VANTOREL_DATA_DIR="$demo_dir"
# Settings -> Update Directory Database fetches the demo database from the site,
# with its signature, made with the demo's own key (made by the build), which
# the program trusts in the demo only.
export VANTOREL_UPDATE_URL="http://127.0.0.1:$port/dirdata.xml"
demo_key_file="$build_dir/tools/demo-site/demo-key/demo-update.pub"
if ! VANTOREL_UPDATE_PUBLIC_KEY="$(sed -n 2p "$demo_key_file" 2>/dev/null)" || [[ -z "$VANTOREL_UPDATE_PUBLIC_KEY" ]]; then
    echo "run.sh: the demo update key $demo_key_file is missing; run scripts/run.sh without --no-build" >&2
    exit 1
fi
export VANTOREL_UPDATE_PUBLIC_KEY
echo "Demo directory site: http://127.0.0.1:$port/ (process $site_pid)"
echo "Data folder: $demo_dir"
echo "Create a profile (Settings > Manage Profiles), choose a demo directory, submit its form."
echo "Directories to import: $demo_dir/demo-directories.txt (Directories > Import Directories..., Ctrl+Shift+I)"
run_program
