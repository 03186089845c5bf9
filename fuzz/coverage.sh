#!/usr/bin/env bash
# Measures the source coverage that fuzz corpora reach: builds the fuzz
# targets once more with clang's coverage mapping (in build-fuzz-coverage/),
# runs every input of each corpus once and prints llvm-cov's report for the
# product's sources.
#
#   fuzz/coverage.sh [corpus root]     (default: fuzz/corpus)
#
# The corpus root holds one folder per target, named like fuzz/corpus's.
set -euo pipefail
cd "$(dirname "$0")/.."

root="${1:-fuzz/corpus}"
targets=(bmp_conversion pcx_load picture_decoder image_operations paircode_roundtrip picture_decoding)
build=build-fuzz-coverage

cmake -S . -B "$build" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DPCP_BUILD_TESTS=OFF -DPCP_BUILD_FUZZERS=ON \
    -DCMAKE_CXX_FLAGS="-fprofile-instr-generate -fcoverage-mapping" \
    -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate" > /dev/null
cmake --build "$build" -j 2 > /dev/null

profiles="$build/profiles"
rm -rf "$profiles"
mkdir -p "$profiles"
objects=()
for target in "${targets[@]}"; do
    binary="$build/fuzz/${target}_fuzzer"
    objects+=(-object "$binary")
    inputs=("$root/$target")
    [ -d "fuzz/regressions/$target" ] && inputs+=("fuzz/regressions/$target")
    LLVM_PROFILE_FILE="$profiles/$target.profraw" "$binary" -runs=0 -close_fd_mask=3 -rss_limit_mb=4096 \
        -malloc_limit_mb=4096 "${inputs[@]}" > /dev/null 2>&1 || true
done
llvm-profdata merge -sparse "$profiles"/*.profraw -o "$profiles/all.profdata"
# The first -object is the main binary; the others add their own code.
llvm-cov report "${objects[@]:1}" -instr-profile="$profiles/all.profdata" \
    -ignore-filename-regex='/(tests|fuzz)/|^/usr/'
