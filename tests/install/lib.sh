# shellcheck shell=bash
# Helpers shared by the install tests' scripts (sourced, not run).

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Whether the process is alive (a zombie waiting to be reaped is not).
running() {
    local state
    [[ "$1" =~ ^[0-9]+$ ]] || return 1
    state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 1
    [[ -n "$state" && "$state" != Z ]]
}

# Runs the command every 0.1 s until it succeeds or the seconds have passed;
# whether it succeeded. There is nothing to wait on for these conditions but
# polling: another process's state, files it writes.
wait_until() {
    local seconds=$1
    shift
    local tries=$((seconds * 10))
    while ((tries-- > 0)); do
        if "$@"; then
            return 0
        fi
        sleep 0.1
    done
    "$@"
}

# The id of the parent's child process with this name (its first 15
# characters), from /proc: procps need not be installed.
child_named() {
    local stat pid comm state ppid rest
    for stat in /proc/[0-9]*/stat; do
        read -r pid comm state ppid rest 2>/dev/null <"$stat" || continue
        if [[ "$ppid" == "$1" && "$comm" == "(${2:0:15})" ]]; then
            echo "$pid"
            return 0
        fi
    done
    return 1
}

not_running() {
    ! running "$1"
}

# Whether the process has its own handler for the signal (its number) in place.
catches_signal() {
    local mask
    mask=$(awk '/^SigCgt:/ {print $2}' "/proc/$1/status" 2>/dev/null) || return 1
    [[ -n "$mask" ]] && (((16#$mask >> ($2 - 1)) & 1))
}

# The live processes whose environment holds HOME=<folder>: a program started
# with that home and every helper it started, wherever they were reparented.
processes_with_home() {
    local environ pid
    for environ in $(grep -lsxzF "HOME=$1" /proc/[0-9]*/environ); do
        pid=${environ#/proc/}
        pid=${pid%/environ}
        if running "$pid"; then
            echo "$pid"
        fi
    done
}

no_process_with_home() {
    [[ -z "$(processes_with_home "$1")" ]]
}

# The processes with that home and what they are, for a failure message.
describe_processes_with_home() {
    local pid
    for pid in $(processes_with_home "$1"); do
        echo "  $pid: $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"
    done
}

# Whether the file holds exactly these bytes.
file_is() {
    cmp -s "$1" <(printf '%s' "$2")
}

# Whether the manual page renders with man and holds what it is made from:
# the name line, the command line's options and exit status, the user guide
# and the database format; and nothing of the Markdown or the table's
# building blocks leaks into the text. Prints the problem when it does not.
man_page_renders() {
    local text problems
    problems=$(mktemp)
    if ! text=$(MANWIDTH=80 LC_ALL=C.UTF-8 man -l "$1" 2>"$problems"); then
        echo "man -l $1 failed: $(cat "$problems")"
        rm -f "$problems"
        return 1
    fi
    if grep -v "warning" "$problems" | grep -q .; then
        echo "man -l $1 complained: $(cat "$problems")"
        rm -f "$problems"
        return 1
    fi
    rm -f "$problems"
    local expected
    for expected in "VANTOREL(1)" "vantorel - list one web site in many web directories" \
        "--check-database" "--check-pages" "--check-listings" "--export-history" "Exit status" \
        "Keyboard shortcuts" "Ctrl+Page Down" "placeholder-case" "ann@my-site.example"; do
        if ! grep -qF -- "$expected" <<<"$text"; then
            echo "the manual page lacks \"$expected\""
            return 1
        fi
    done
    local leaked
    for leaked in "](" "VantorelAtSign" "T{" "T}" "\\f[" "<!-- include"; do
        if grep -qF -- "$leaked" <<<"$text"; then
            echo "the manual page shows \"$leaked\": $(grep -F -- "$leaked" <<<"$text" | head -3)"
            return 1
        fi
    done
}
