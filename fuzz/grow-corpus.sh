#!/usr/bin/env bash
# Runs fuzz targets for a long session each and merges what they reached back
# into fuzz/corpus/<target>/, so that CI's short runs start from there.
#
#   fuzz/grow-corpus.sh SECONDS TARGET...
#
# The targets run side by side, one process each. Each starts from its
# committed corpus and its regression inputs; afterwards `-merge=1` adds to
# the committed corpus the fewest of the new inputs that reach what the
# session reached. Findings stop the merge of that target and
# are kept under the printed folder, as with run-ci.sh. Prints each target's
# inputs, inputs a second and coverage edges.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 2 ]; then
    echo "usage: $0 SECONDS TARGET..." >&2
    exit 2
fi
seconds=$1
shift

cmake --preset fuzz > /dev/null
cmake --build --preset fuzz > /dev/null
export ASAN_OPTIONS="${ASAN_OPTIONS:-quarantine_size_mb=16:max_malloc_fill_size=0}"

work="$(mktemp -d "${TMPDIR:-/tmp}/pcp-grow.XXXXXX")"
echo "working in $work"
pids=()
for target in "$@"; do
    [ -x "build-fuzz/fuzz/${target}_fuzzer" ] || { echo "no fuzz target named $target" >&2; exit 2; }
    mkdir -p "$work/$target/grown" "$work/$target/artifacts"
    cp fuzz/corpus/"$target"/* "$work/$target/grown"/
    if [ -d "fuzz/regressions/$target" ]; then
        cp fuzz/regressions/"$target"/* "$work/$target/grown"/
    fi
    "build-fuzz/fuzz/${target}_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$work/$target/artifacts/" \
        "$work/$target/grown" > "$work/$target/log" 2>&1 &
    pids+=($!)
done

failed=()
index=0
for target in "$@"; do
    if ! wait "${pids[$index]}"; then
        failed+=("$target")
        tail -n 40 "$work/$target/log"
    fi
    index=$((index + 1))
done

for target in "$@"; do
    log="$work/$target/log"
    inputs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(grep -o 'exec/s: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
    edges=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
    echo "$target: ${inputs:-?} inputs in ${seconds} s, ${rate:-?} inputs a second, ${edges:-?} coverage edges"
    case " ${failed[*]} " in *" $target "*) continue ;; esac
    # The committed inputs stay under their names; of the new ones, only
    # those that reach something the others do not are added.
    merged="$work/$target/merged"
    mkdir -p "$merged"
    cp fuzz/corpus/"$target"/* "$merged"/
    "build-fuzz/fuzz/${target}_fuzzer" -merge=1 -timeout=10 -rss_limit_mb=2048 -close_fd_mask=1 \
        "$merged" "$work/$target/grown" > "$work/$target/merge.log" 2>&1
    # The regression inputs are replayed from their own folder; the corpus
    # need not hold them too.
    if [ -d "fuzz/regressions/$target" ]; then
        for file in fuzz/regressions/"$target"/*; do
            rm -f "$merged/$(sha1sum "$file" | cut -d' ' -f1)"
        done
    fi
    rm -rf fuzz/corpus/"$target"
    mv "$merged" fuzz/corpus/"$target"
    echo "$target: corpus merged to $(find fuzz/corpus/"$target" -type f | wc -l) inputs"
done

if [ ${#failed[@]} -ne 0 ]; then
    echo "findings in: ${failed[*]}; inputs and logs under $work" >&2
    exit 1
fi
rm -rf "$work"
