#!/usr/bin/env bash
# Builds the converter linked each of three ways (static; the C library
# shared and the C++ runtime built in; everything shared), the picture
# generator and a program that does nothing, linked statically and against
# the shared C library, then times whole conversions of a 640 x 480 picture
# by each against them, interleaved. Extra arguments go to
# startup_compare.py (for example --runs 500).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset bench > /dev/null
cmake --build --preset bench > /dev/null
workdir=${PCP_BENCH_DIR:-/tmp/pcp-compare}
mkdir -p "$workdir"
printf 'int main(void) { return 0; }\n' > "$workdir/do-nothing.c"
${CC:-cc} -O2 -static -o "$workdir/do-nothing-static" "$workdir/do-nothing.c"
${CC:-cc} -O2 -o "$workdir/do-nothing-dynamic" "$workdir/do-nothing.c"
python3 bench/startup_compare.py "$@" \
    --baseline "do-nothing, static=$workdir/do-nothing-static" \
    --baseline "do-nothing, shared libc=$workdir/do-nothing-dynamic" \
    --converter "static=build-bench/bmp2pcp-static" \
    --converter "C++ runtime static=build-bench/bmp2pcp-static-runtime" \
    --converter "dynamic=build-bench/bmp2pcp-dynamic" \
    build-bench/pcp_make_bmp "$workdir"
