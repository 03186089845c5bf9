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
targets=(bmp_conversion bmp_reading pcx_load picture_decoder image_operations paircode_roundtrip)
if [ $# -gt 1 ]; then
    targets=("${@:2}")
fi

cmake --preset fuzz > /dev/null
cmake --build --preset fuzz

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
        grep -E '^(stat::number_of_executed_units|stat::average_exec_per_sec|stat::peak_rss_mb)' \
            "$artifacts/$target.log" || true
        grep -E '^#[0-9]+[[:space:]]+DONE' "$artifacts/$target.log" | tail -n 1 || true
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "Fuzzing found faults in: ${failed[*]}"
    echo "Inputs and logs: $artifacts"
    exit 1
fi
echo "No faults found."
