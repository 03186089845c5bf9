#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzz target for a bounded time from a
# scratch copy of its seed corpus, so the repository is never modified.
# Fails (exit 1) when any target finds a crash, a leak, a time-out or an
# out-of-memory input; the inputs are kept in the artifact folder printed at
# the end. Fix the fault, then commit each input under
# fuzz/regressions/<target>/, where the test suite replays it.
#
#   fuzz/run-ci.sh [seconds per target [target...]]   (default: 60, all)
#
# FUZZ_ARTIFACTS names the folder for crash inputs (default: a new folder
# under the system's temporary directory).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
targets=(bmp_conversion bmp_reading pcx_load picture_decoder image_operations paircode_roundtrip c_decode c_encode_rgb
         picture_decoding best_method)
if [ $# -gt 1 ]; then
    targets=("${@:2}")
fi

cmake --preset fuzz > /dev/null
cmake --build --preset fuzz

# A smaller quarantine lets freed memory be used again sooner instead of
# taking fresh pages, and new blocks are not filled: each input runs about
# twice as fast, with every memory check still in place.
export ASAN_OPTIONS="${ASAN_OPTIONS:-quarantine_size_mb=16:max_malloc_fill_size=0}"

scratch="$(mktemp -d "${TMPDIR:-/tmp}/pcp-fuzz.XXXXXX")"
artifacts="${FUZZ_ARTIFACTS:-$scratch/artifacts}"
mkdir -p "$artifacts"
# The corpora grow while fuzzing and are dropped; the artifact folder stays
# only when it holds findings or was asked for.
cleanup() {
    rm -rf "$scratch/corpus"
    if [ ${#failed[@]} -eq 0 ] && [ -z "${FUZZ_ARTIFACTS:-}" ]; then
        rm -rf "$scratch"
    fi
}
failed=()
trap cleanup EXIT

for target in "${targets[@]}"; do
    corpus="$scratch/corpus/$target"
    mkdir -p "$corpus" "$artifacts/$target"
    cp fuzz/corpus/"$target"/* "$corpus"/
    if [ -d "fuzz/regressions/$target" ]; then
        cp fuzz/regressions/"$target"/* "$corpus"/
    fi
    echo "== $target: ${seconds}s"
    # Standard output carries the readers' messages, not findings: closed.
    # Errors go to the log, whose last lines are shown.
    if ! "build-fuzz/fuzz/${target}_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$artifacts/$target/" \
        "$corpus" > "$artifacts/$target.log" 2>&1; then
        failed+=("$target")
        tail -n 40 "$artifacts/$target.log"
    else
        inputs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$artifacts/$target.log")
        rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$artifacts/$target.log")
        edges=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$artifacts/$target.log" | tail -n 1 | sed -n 's/.*cov: \([0-9]*\).*/\1/p')
        printf '%s: %s inputs, %s inputs a second, %s coverage edges\n' "$target" "$inputs" "$rate" "$edges"
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "Fuzzing found faults in: ${failed[*]}"
    echo "Inputs and logs: $artifacts"
    exit 1
fi
echo "No faults found."
