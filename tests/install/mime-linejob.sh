#!/usr/bin/env bash
# The line job's file type as a desktop reads it: the XML is valid, update-mime-database takes it
# and maps *.kxjob, and a file that begins as a line job does, to the type; the station's desktop
# entry opens that type with the file's path.
#   mime-linejob.sh <mime package XML> <station desktop file>
set -euo pipefail
xml="$1" desktop="$2"
type=application/x-kurvix7-linejob
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

xmllint --noout "$xml"
grep -q "<mime-type type=\"$type\">" "$xml" || { echo "no $type in $xml" >&2; exit 1; }
grep -q '<comment xml:lang="ja">' "$xml" || { echo "no Japanese comment in $xml" >&2; exit 1; }

mkdir -p "$work/mime/packages"
cp "$xml" "$work/mime/packages/"
# In the search path, as installed, so it has nothing to say but a fault.
if ! out=$(XDG_DATA_DIRS="$work" update-mime-database "$work/mime" 2>&1) || [ -n "$out" ]; then
    echo "update-mime-database: $out" >&2
    exit 1
fi
grep -qx "$type" "$work/mime/types" || { echo "$type not among the types" >&2; exit 1; }
grep -q "^[0-9]*:$type:\*\.kxjob$" "$work/mime/globs2" || { echo "*.kxjob not mapped" >&2; exit 1; }
grep -aq "# KURVIX-7 line job" "$work/mime/magic" || { echo "no magic for $type" >&2; exit 1; }

desktop-file-validate "$desktop"
grep -qx "MimeType=$type;" "$desktop" || { echo "$desktop does not open $type" >&2; exit 1; }
grep -qx 'Exec=kurvix7 --station %f' "$desktop" || { echo "$desktop: Exec without %f" >&2; exit 1; }
echo "$type: *.kxjob and its first line, opened by $(basename "$desktop")"
