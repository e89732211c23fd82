#!/usr/bin/env bash
# Remakes the manual's pictures (docs/images/*-en.png and *-ja.png) from the real windows on the
# converter simulator, on Qt's offscreen platform: no display needed. Run it after a change to a
# window, look at the pictures, and commit them with the change.
#   scripts/make-screenshots.sh [output folder, default docs/images]
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$ROOT"
out="${1:-$ROOT/docs/images}"

# optipng squeezes the PNGs Qt writes by about a third, losslessly.
ensure_packages "${RUN_PACKAGES[@]}" optipng
export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${TEST_CMAKE_ARGS[@]}" >/dev/null
cmake --build "$BUILD_DIR" --target kurvix-screenshots lnzp-sim

mkdir -p "$out"
for lang in en ja; do
    # The language is the program's choice here; the fonts and the locale only draw it.
    env QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 LANGUAGE= LC_ALL= \
        "$BUILD_DIR/tests/screenshots/kurvix-screenshots" "$out" "$lang"
done
optipng -quiet -o2 -strip all "$out"/*-en.png "$out"/*-ja.png
ls -l "$out"
