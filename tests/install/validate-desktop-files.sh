#!/usr/bin/env bash
# The desktop entry and the AppStream metainfo as desktops and software centres check them.
#   validate-desktop-files.sh <desktop file> <metainfo file> <icon file>
set -euo pipefail
desktop="$1" metainfo="$2" icon="$3"

desktop-file-validate "$desktop"
appstreamcli validate --no-net --strict "$metainfo"
# The icon the entry names is the SVG installed under that name, and it is well-formed.
name=$(sed -n 's/^Icon=//p' "$desktop")
[ "$(basename "$icon" .svg)" = "$name" ] || { echo "Icon=$name but the icon is $icon" >&2; exit 1; }
xmllint --noout "$icon"
grep -q '<svg' "$icon"
echo "desktop entry, metainfo and icon valid"
