#!/usr/bin/env bash
# Validates the desktop entry and the AppStream metainfo the build generates.
#   validate_desktop_files.sh <file.desktop> <file.metainfo.xml>
set -euo pipefail
for tool in desktop-file-validate appstreamcli; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (scripts/setup.sh installs desktop-file-utils and appstream)"
        exit 77
    fi
done
desktop-file-validate "$1"
appstreamcli validate --no-net --explain "$2"
echo "PASS"
