#!/usr/bin/env bash
# Installs the build with cmake --install into a temporary prefix and reads
# the manual page there as a user would: man finds vantorel(1) under
# share/man/man1 of the prefix, and it renders.
#   test_man_page.sh <build folder>
set -euo pipefail
build=$1
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

if ! command -v man >/dev/null; then
    echo "SKIP: man is not installed (scripts/setup.sh installs it)"
    exit 77
fi

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >"$prefix/install.log" 2>&1 || {
    cat "$prefix/install.log"
    fail "cmake --install failed"
}
page="$prefix/share/man/man1/vantorel.1.gz"
[[ -f "$page" ]] || fail "no manual page at $page"
gzip -t "$page" || fail "$page is not a gzip file"

# man vantorel, with the prefix's manual folder as the one place to look.
found=$(MANPATH="$prefix/share/man" man -w vantorel) || fail "man -w vantorel found nothing under $prefix"
[[ "$found" == "$page" ]] || fail "man -w vantorel found $found, not $page"
shown=$(MANPATH="$prefix/share/man" MANWIDTH=80 MANPAGER=cat PAGER=cat man vantorel 2>/dev/null) ||
    fail "man vantorel failed"
grep -qF "VANTOREL(1)" <<<"$shown" || fail "man vantorel does not show the page: $(head -3 <<<"$shown")"

problem=$(man_page_renders "$page") || fail "$problem"
echo "PASS"
