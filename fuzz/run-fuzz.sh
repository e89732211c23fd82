#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 60) on a copy of the
# seed corpus, as many at once as there are cores (KURVIX_FUZZ_JOBS): each target is one process
# on one core, so two at a time on two cores give each the same executions as one after the other.
# Findings are written to build-fuzz/findings/ and make the script fail.
#   run-fuzz.sh --build-only   builds the targets and stops (test.sh builds them beforehand)
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"
cd "$ROOT"

seconds="${1:-60}"
fuzz_dir="${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
ensure_packages "${RUN_PACKAGES[@]}" clang libclang-rt-14-dev
build_console "$fuzz_dir" -DKURVIX_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
[ "$seconds" != --build-only ] || exit 0

mkdir -p "$fuzz_dir/findings"
# Allocation stacks cut to three frames: Qt has no frame pointers, so deeper frames are garbage,
# and each garbage stack was stored anew (a third of a run's time, and memory kept growing).
# Detection is the same; a finding replayed by hand gets full stacks.
export ASAN_OPTIONS="malloc_context_size=3${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
jobs="${KURVIX_FUZZ_JOBS:-$(nproc)}"
# run_target <target>: one target for the given seconds; its summary, or its log's tail on failure.
run_target() {
    local target="$1" max_len corpus
    corpus="$fuzz_dir/corpus/${target#fuzz_}"
    mkdir -p "$corpus"
    cp -n "$ROOT/fuzz/seeds/${target#fuzz_}"/* "$corpus"/
    # A stream longer than a few frames finds nothing new and slows every run down: 80 bytes hold
    # five of the longest requests, 128 twelve replies, in any chunking; the typed target adds its
    # five command bytes to three replies (the assembler on longer streams is fuzz_reply's). A
    # data file needs room for its fifty items.
    case "$target" in
        fuzz_reply) max_len=128 ;;
        fuzz_typed_reply) max_len=40 ;;
        fuzz_request) max_len=80 ;;
        *) max_len=512 ;;
    esac
    local status=0
    "$fuzz_dir/fuzz/$target" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
        -rss_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix="$fuzz_dir/findings/$target-" "$corpus" \
        >"$fuzz_dir/$target.log" 2>&1 || status=1
    # One block of output per target, whichever ends first.
    {
        echo "== $target for ${seconds}s"
        [ "$status" = 0 ] || tail -n 40 "$fuzz_dir/$target.log"
        grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$fuzz_dir/$target.log" |
            sed "s/^/$target /" || true
    } >"$fuzz_dir/$target.summary"
    cat "$fuzz_dir/$target.summary"
    return "$status"
}

status=0
running=()
for target in fuzz_reply fuzz_typed_reply fuzz_request fuzz_datafile; do
    if [ "${#running[@]}" -ge "$jobs" ]; then
        wait "${running[0]}" || status=1
        running=("${running[@]:1}")
    fi
    run_target "$target" &
    running+=($!)
done
for pid in "${running[@]}"; do
    wait "$pid" || status=1
done
exit $status
