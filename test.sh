#!/usr/bin/env bash
# Install what is missing, build, and run the whole test suite under ctest; then a short run of
# each fuzz target and the whole suite again under AddressSanitizer and UBSan.
#   KURVIX_FUZZ_SECONDS  seconds per fuzz target (default 15, 0 skips the fuzz run)
#   KURVIX_ASAN=0        skips the sanitizer build and its run
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"
cd "$ROOT"

ensure_packages "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
build_console "$BUILD_DIR" "${TEST_CMAKE_ARGS[@]}"

# The sanitizer tree builds at the lowest priority while the plain suite and the fuzz targets run:
# most tests wait on the simulator's serial line and leave the cores half idle, and at nice 19
# the compiler only takes what they leave, so their timing is as before.
asan_dir="${ASAN_BUILD_DIR:-$ROOT/build-asan}"
asan_build=""
if [ "${KURVIX_ASAN:-1}" != 0 ]; then
    mkdir -p "$asan_dir"
    # A session of its own, so that a failure below can stop it with all its compilers.
    setsid nice -n 19 bash -c 'source "$1/scripts/common.sh" && shift && build_console "$@"' _ \
        "$ROOT" "$asan_dir" "${TEST_CMAKE_ARGS[@]}" -DKURVIX_SANITIZE=ON \
        >"$asan_dir/build.log" 2>&1 </dev/null &
    asan_build=$!
    stop_asan_build() {
        if [ -n "$asan_build" ]; then kill -- "-$asan_build" 2>/dev/null || true; fi
    }
    # The ctest hooks keep this trap and add their own.
    trap stop_asan_build EXIT
fi

export QT_QPA_PLATFORM=offscreen
for hook in "$ROOT"/tests/*/before-ctest.sh; do
    [ -f "$hook" ] && source "$hook"
done
ctest --test-dir "$BUILD_DIR" --output-on-failure --timeout 600 -j "$(nproc)" "$@"

fuzz_seconds="${KURVIX_FUZZ_SECONDS:-15}"
if [ "$fuzz_seconds" -gt 0 ]; then
    echo "== fuzz targets, ${fuzz_seconds}s each"
    "$ROOT/fuzz/run-fuzz.sh" "$fuzz_seconds"
fi

if [ -n "$asan_build" ]; then
    echo "== the suite under AddressSanitizer and UndefinedBehaviorSanitizer"
    build_status=0
    wait "$asan_build" || build_status=$?
    asan_build=""
    if [ "$build_status" != 0 ]; then
        cat "$asan_dir/build.log"
        echo "the sanitizer build failed" >&2
        exit "$build_status"
    fi
    # AddressSanitizer reports (leaks too) go to files, so one from a child process (the
    # simulator) fails the run even when its test would not notice. UBSan stops the process.
    reports="$asan_dir/sanitizer-reports"
    rm -rf "$reports" && mkdir -p "$reports"
    export ASAN_OPTIONS="detect_leaks=1:log_path=$reports/asan"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    status=0
    ctest --test-dir "$asan_dir" --output-on-failure --timeout 900 -j "$(nproc)" "$@" || status=$?
    if compgen -G "$reports/*" >/dev/null; then
        echo "Sanitizer reports:"
        cat "$reports"/*
        exit 1
    fi
    exit "$status"
fi
