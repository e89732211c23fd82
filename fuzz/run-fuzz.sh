#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 60) on a copy of the
# seed corpus. Findings are written to build-fuzz/findings/ and make the script fail.
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"
cd "$ROOT"

seconds="${1:-60}"
fuzz_dir="${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
ensure_packages "${RUN_PACKAGES[@]}" clang libclang-rt-14-dev
build_console "$fuzz_dir" -DKURVIX_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo

mkdir -p "$fuzz_dir/findings"
# Allocation stacks cut to three frames: Qt has no frame pointers, so deeper frames are garbage,
# and each garbage stack was stored anew (a third of a run's time, and memory kept growing).
# Detection is the same; a finding replayed by hand gets full stacks.
export ASAN_OPTIONS="malloc_context_size=3${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
status=0
for target in fuzz_reply fuzz_typed_reply fuzz_request fuzz_datafile; do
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
    echo "== $target for ${seconds}s"
    if ! "$fuzz_dir/fuzz/$target" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
            -rss_limit_mb=4096 -print_final_stats=1 \
            -artifact_prefix="$fuzz_dir/findings/$target-" "$corpus" \
            >"$fuzz_dir/$target.log" 2>&1; then
        status=1
        tail -n 40 "$fuzz_dir/$target.log"
    fi
    grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$fuzz_dir/$target.log" |
        sed "s/^/$target /" || true
done
exit $status
