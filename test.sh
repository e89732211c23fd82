#!/usr/bin/env bash
# Install what is missing, build, and run the whole test suite under ctest.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"
cd "$ROOT"

ensure_packages "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
build_console "$BUILD_DIR"

export QT_QPA_PLATFORM=offscreen
for hook in "$ROOT"/tests/*/before-ctest.sh; do
    [ -f "$hook" ] && source "$hook"
done
ctest --test-dir "$BUILD_DIR" --output-on-failure --timeout 600 "$@"
