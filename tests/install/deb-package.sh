#!/usr/bin/env bash
# Builds the Debian package with CPack, unpacks it into a temporary root and runs the program
# from there, as installed: --version, help pages and desktop files where they belong.
#   deb-package.sh <build dir> <version>
set -euo pipefail
build="$1" version="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; exit 1; }
deb=$(ls "$work"/out/*.deb)
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

fields=$(dpkg-deb --field "$deb" Package Version Architecture Depends)
echo "$fields"
grep -q "^Version: $version$" <<<"$fields"
for needed in libqt6core6 libqt6widgets6 libqt6serialport6 libqt6printsupport6 qt6-qpa-plugins \
              libqt6sql6 libqt6sql6-sqlite; do
    grep -q "$needed" <<<"$fields" || { echo "Depends lacks $needed" >&2; exit 1; }
done

root="$work/root"
dpkg-deb -x "$deb" "$root"
for file in usr/bin/kurvix7 usr/bin/kurvix7-cli usr/bin/lnzp-sim usr/share/kurvix7/postgres-schema.sql \
            usr/share/kurvix7/KURVIX-7_E.html usr/share/kurvix7/KURVIX-7_J.html \
            usr/share/applications/com.vortalsystems.kurvix7.desktop \
            usr/share/icons/hicolor/scalable/apps/com.vortalsystems.kurvix7.svg \
            usr/share/metainfo/com.vortalsystems.kurvix7.metainfo.xml; do
    [ -e "$root/$file" ] || { echo "missing in the package: $file" >&2; exit 1; }
done
# Nothing of the build tree or the tests comes along.
extra=$(cd "$root" && find . -type f | grep -v -e '^./usr/bin/' -e '^./usr/share/' || true)
[ -z "$extra" ] || { echo "unexpected files: $extra" >&2; exit 1; }

# No display of any kind: --version must not need one. The Qt libraries come from the system.
output=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/kurvix7" --version)
echo "$output"
[ "$output" = "KURVIX-7 $version" ]
# The simulator prints its usage (and ends with status 2, as for any usage text).
sim_usage=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/lnzp-sim" --help 2>&1 || true)
grep -q "^Usage: lnzp-sim" <<<"$sim_usage"
"$(dirname "$0")/validate-desktop-files.sh" \
    "$root/usr/share/applications/com.vortalsystems.kurvix7.desktop" \
    "$root/usr/share/metainfo/com.vortalsystems.kurvix7.metainfo.xml" \
    "$root/usr/share/icons/hicolor/scalable/apps/com.vortalsystems.kurvix7.svg"
echo "package builds, unpacks and runs"
