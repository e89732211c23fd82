#!/usr/bin/env bash
# Builds the Debian package with CPack, unpacks it into a temporary root and runs the programs
# from there, as installed: each with --version, help pages and desktop files where they belong;
# lintian, Debian's package checker, finds no error and no warning in it.
#   deb-package.sh <build dir> <version> <docs/developer.md>
set -euo pipefail
build="$1" version="$2" readme="$3"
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

# Every program the developer's Installing section names, and at least these three.
programs=$(sed -n '/^## Installing/,/^## /p' "$readme" | grep -o 'bin/[A-Za-z0-9_-]*' | sed 's|bin/||')
programs=$(printf '%s\n' kurvix7 kurvix7-cli lnzp-sim $programs | sort -u)
echo "programs:" $programs

root="$work/root"
dpkg-deb -x "$deb" "$root"
for program in $programs; do
    [ -x "$root/usr/bin/$program" ] || { echo "missing in the package: usr/bin/$program" >&2; exit 1; }
done
[ -x "$root/usr/share/kurvix7/kurvix7-verify-records" ] ||
    { echo "missing in the package or not executable: usr/share/kurvix7/kurvix7-verify-records" >&2; exit 1; }
for file in usr/share/kurvix7/postgres-schema.sql usr/share/kurvix7/KURVIX-7_E.html usr/share/kurvix7/KURVIX-7_J.html \
            usr/share/applications/com.vortalsystems.kurvix7.desktop \
            usr/share/applications/com.vortalsystems.kurvix7.station.desktop \
            usr/share/icons/hicolor/scalable/apps/com.vortalsystems.kurvix7.svg \
            usr/share/metainfo/com.vortalsystems.kurvix7.metainfo.xml \
            usr/share/mime/packages/com.vortalsystems.kurvix7.xml \
            usr/share/man/man1/kurvix7-cli.1.gz usr/share/man/man1/kurvix7.1.gz \
            usr/share/man/man1/lnzp-sim.1.gz usr/share/bash-completion/completions/kurvix7 \
            usr/share/bash-completion/completions/kurvix7-cli usr/share/doc/kurvix7/changelog.gz \
            usr/share/doc/kurvix7/copyright usr/share/doc/kurvix7/html/index.html \
            usr/share/doc/kurvix7/html/operator.html usr/share/doc/kurvix7/html/line-engineer.html \
            usr/share/doc/kurvix7/html/database.html usr/share/doc/kurvix7/html/auditor.html \
            usr/share/doc/kurvix7/html/developer.html usr/share/kurvix7/nginx/kurvix7-web.conf \
            lib/systemd/system/kurvix7-web.service usr/share/man/man1/kurvix7-web.1.gz; do
    [ -e "$root/$file" ] || { echo "missing in the package: $file" >&2; exit 1; }
done
# The manual's pages link only to pages and pictures the package holds.
html="$root/usr/share/doc/kurvix7/html"
for page in "$html"/*.html; do
    for target in $(grep -o -E '(href|src)="[^"#:]+' "$page" | sed 's/^[a-z]*="//' | sort -u); do
        [ -e "$html/$target" ] || { echo "$(basename "$page") links to $target, not in the package" >&2; exit 1; }
    done
done
# Every manual page names the HTML manual.
for program in $programs; do
    zcat "$root/usr/share/man/man1/$program.1.gz" | grep -q '/usr/share/doc/kurvix7/html/index.html' ||
        { echo "$program.1 does not name the HTML manual" >&2; exit 1; }
done
# Every program has its manual page, as man reads it from the package.
for program in $programs; do
    page="$root/usr/share/man/man1/$program.1.gz"
    [ -e "$page" ] || { echo "no manual page for usr/bin/$program" >&2; exit 1; }
    if command -v man >/dev/null; then
        man_text=$(MANWIDTH=80 man -l "$page" 2>&1)
        grep -q "^NAME" <<<"$man_text" || { echo "$program.1 does not render: $man_text" >&2; exit 1; }
    fi
done
# The changelog's newest entry is this version (Debian's native form: no revision).
top=$(zcat "$root/usr/share/doc/kurvix7/changelog.gz" | head -n 1)
[[ $top == "kurvix7 ($version) "* ]] || { echo "changelog begins '$top', not version $version" >&2; exit 1; }
# Nothing of the build tree or the tests comes along.
extra=$(cd "$root" && find . -type f | grep -v -e '^./usr/bin/' -e '^./usr/share/' \
            -e '^./lib/systemd/system/kurvix7-web.service$' || true)
[ -z "$extra" ] || { echo "unexpected files: $extra" >&2; exit 1; }

# No display of any kind: --version must not need one. The Qt libraries come from the system.
declare -A says=([kurvix7]="KURVIX-7 $version")
for program in $programs; do
    output=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/$program" --version) ||
        { echo "$program --version failed: $output" >&2; exit 1; }
    echo "$output"
    want=${says[$program]:-"$program $version"}
    [ "$output" = "$want" ] || { echo "$program --version: expected '$want'" >&2; exit 1; }
done
# The simulator prints its usage on standard output and ends with status 0.
sim_usage=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/lnzp-sim" --help)
grep -q "^Usage: lnzp-sim" <<<"$sim_usage"
"$(dirname "$0")/validate-desktop-files.sh" \
    "$root/usr/share/applications/com.vortalsystems.kurvix7.desktop" \
    "$root/usr/share/metainfo/com.vortalsystems.kurvix7.metainfo.xml" \
    "$root/usr/share/icons/hicolor/scalable/apps/com.vortalsystems.kurvix7.svg"

# The site's unit as systemd reads it, where systemd-analyze is there (not in every container).
if command -v systemd-analyze >/dev/null; then
    unit_out=$(SYSTEMD_LOG_LEVEL=warning systemd-analyze verify --man=no \
                   "$root/lib/systemd/system/kurvix7-web.service" 2>&1 | grep -v -e 'usr/bin/kurvix7-web' || true)
    [ -z "$unit_out" ] || { echo "kurvix7-web.service: $unit_out" >&2; exit 1; }
fi

# Debian's own checker: no error, no warning (information and pedantic notes are not failures).
# Every instance named (--tag-display-limit 0); Debian's profile whatever the machine's vendor,
# no user configuration or LINTIAN_* variables; two jobs, the package's checks run side by side.
if command -v lintian >/dev/null; then
    if ! lintian_out=$(lintian --fail-on error,warning --tag-display-limit 0 --profile debian \
                               --no-cfg --ignore-lintian-env --jobs 2 "$deb" 2>&1); then
        echo "lintian: $lintian_out" >&2
        exit 1
    fi
    echo "lintian: ${lintian_out:-clean}"
else
    echo "lintian not installed: package not checked by it (./test.sh installs it)" >&2
    exit 1
fi
echo "package builds, unpacks, runs and passes lintian"
