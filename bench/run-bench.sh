#!/usr/bin/env bash
# Build what the benchmark needs in the normal build folder, run it against the converter
# simulator, print the table and then one JSON line with every figure (the last line).
#   bench/run-bench.sh            full run (about a minute after the build)
#   bench/run-bench.sh --quick    short run, same figures, fewer repetitions, no silent upload
# BUILD_DIR picks another build folder.
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"
cd "$ROOT"

# Install and build output goes to stderr: stdout carries the table and the JSON line only.
ensure_packages "${RUN_PACKAGES[@]}" >&2
# Only the benchmark and the simulator (with the console's libraries): no test program, no other
# benchmark. A tree configured here first gets line tables only, as test.sh's: the same code,
# a fifth less compile time; one configured before keeps its debug information.
fresh=()
[ -f "$BUILD_DIR/CMakeCache.txt" ] || fresh=("${TEST_CMAKE_ARGS[@]}")
BUILD_TARGETS="kurvix-bench lnzp-sim" build_console "$BUILD_DIR" "${fresh[@]+"${fresh[@]}"}" >&2

export QT_QPA_PLATFORM=offscreen
# Qt's chatter (no XDG runtime folder, offscreen limits) goes to a log, not between the lines.
log="$BUILD_DIR/bench/kurvix-bench.log"
status=0
"$BUILD_DIR/bench/kurvix-bench" "$@" 2>"$log" || status=$?
[ "$status" -eq 0 ] || echo "kurvix-bench failed ($status); its messages: $log" >&2
exit "$status"
