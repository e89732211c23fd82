#!/usr/bin/env bash
# Install what is missing, build the test tree with AddressSanitizer and UBSan and run the whole
# suite in it under ctest, once; then a short run of each fuzz target (built meanwhile).
#   KURVIX_FUZZ_SECONDS  seconds per fuzz target (default 15, 0 skips the fuzz run)
#   KURVIX_ASAN=0        the suite in the plain tree (build/, run.sh's) instead, no sanitizers
#   KURVIX_CTEST_JOBS    tests at once (default one more than the cores: most wait on a simulator)
# Any failed test, and any sanitizer report (from a test or a simulator it started), fails it.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"
cd "$ROOT"

ensure_packages "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

# One tree for the suite. The sanitizers' build runs every test the plain one did (the Debian
# package and its lintian check included), so building and running both only doubled the time.
if [ "${KURVIX_ASAN:-1}" != 0 ]; then
    test_dir="${ASAN_BUILD_DIR:-$ROOT/build-asan}"
    build_console "$test_dir" "${TEST_CMAKE_ARGS[@]}" -DKURVIX_SANITIZE=ON
else
    test_dir="$BUILD_DIR"
    build_console "$test_dir" "${TEST_CMAKE_ARGS[@]}"
fi

# The fuzz targets (a dozen files with clang) build at the lowest priority while the suite runs:
# most tests wait on the simulator's serial line and leave the cores half idle.
background_builds=()
# in_background <log> <command...>: started in a session of its own (so that a failure below
# can stop it with all its compilers); its process id is appended to background_builds.
in_background() {
    local log="$1"; shift
    mkdir -p "$(dirname "$log")"
    setsid nice -n 19 "$@" >"$log" 2>&1 </dev/null &
    background_builds+=($!)
}
# finish_background <pid> <log> <what>: waits for it; on failure shows its log and stops.
finish_background() {
    local status=0 pid
    wait "$1" || status=$?
    # Ended: not one to stop at exit (its number may be reused).
    local still=()
    for pid in "${background_builds[@]}"; do [ "$pid" = "$1" ] || still+=("$pid"); done
    background_builds=("${still[@]+"${still[@]}"}")
    if [ "$status" != 0 ]; then
        cat "$2"
        echo "test.sh: the $3 build failed" >&2
        exit "$status"
    fi
}
stop_background_builds() {
    local pid
    for pid in "${background_builds[@]+"${background_builds[@]}"}"; do
        kill -- "-$pid" 2>/dev/null || true
    done
}
# The ctest hooks keep this trap and add their own.
trap stop_background_builds EXIT

fuzz_seconds="${KURVIX_FUZZ_SECONDS:-15}"
fuzz_dir="${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
if [ "$fuzz_seconds" -gt 0 ]; then
    in_background "$fuzz_dir/build.log" "$ROOT/fuzz/run-fuzz.sh" --build-only
    fuzz_build=${background_builds[-1]}
fi

ctest_jobs="${KURVIX_CTEST_JOBS:-$(($(nproc) + 1))}"
export QT_QPA_PLATFORM=offscreen
for hook in "$ROOT"/tests/*/before-ctest.sh; do
    [ -f "$hook" ] && source "$hook"
done

# AddressSanitizer reports (leaks too) go to files, so one from a child process (the simulator)
# fails the run even when its test would not notice. UBSan stops the process.
reports="$test_dir/sanitizer-reports"
rm -rf "$reports" && mkdir -p "$reports"
if [ "${KURVIX_ASAN:-1}" != 0 ]; then
    export ASAN_OPTIONS="detect_leaks=1:log_path=$reports/asan"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
fi
status=0
ctest --test-dir "$test_dir" --output-on-failure --timeout 900 -j "$ctest_jobs" "$@" || status=$?

if [ "$fuzz_seconds" -gt 0 ]; then
    echo "== fuzz targets, ${fuzz_seconds}s each"
    finish_background "$fuzz_build" "$fuzz_dir/build.log" "fuzz target"
    # The fuzz targets report through libFuzzer, not into the suite's files.
    (unset ASAN_OPTIONS UBSAN_OPTIONS
     FUZZ_BUILD_DIR="$fuzz_dir" "$ROOT/fuzz/run-fuzz.sh" "$fuzz_seconds") || status=1
fi

if compgen -G "$reports/*" >/dev/null; then
    echo "Sanitizer reports:"
    cat "$reports"/*
    exit 1
fi
exit "$status"
