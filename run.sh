#!/usr/bin/env bash
# Install what is missing, build, start the converter simulator on a pseudo-terminal and open
# the console wired to it.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"
cd "$ROOT"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "run.sh: no display found (DISPLAY and WAYLAND_DISPLAY are unset)." >&2
    echo "Run it inside a desktop session, or on a virtual one:  xvfb-run -a ./run.sh" >&2
    exit 1
fi

ensure_packages "${RUN_PACKAGES[@]}"
build_console "$BUILD_DIR"

exec "$BUILD_DIR/kurvix7"
