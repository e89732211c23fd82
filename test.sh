#!/usr/bin/env bash
# Install what is missing, build, and run the whole test suite under ctest; then a short run of
# each fuzz target and the whole suite again under AddressSanitizer and UBSan.
#   KURVIX_FUZZ_SECONDS  seconds per fuzz target (default 15, 0 skips the fuzz run)
#   KURVIX_ASAN=0        skips the sanitizer build and its run
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"
cd "$ROOT"

ensure_packages "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
build_console "$BUILD_DIR"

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

if [ "${KURVIX_ASAN:-1}" != 0 ]; then
    asan_dir="${ASAN_BUILD_DIR:-$ROOT/build-asan}"
    echo "== the suite under AddressSanitizer and UndefinedBehaviorSanitizer"
    build_console "$asan_dir" -DKURVIX_SANITIZE=ON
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
