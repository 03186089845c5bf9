#!/usr/bin/env bash
# Builds the converter, the picture generator and a statically linked program
# that does nothing, then times whole conversions of a 640 x 480 picture
# against it. Extra arguments go to startup_compare.py (for example --runs 500).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset bench > /dev/null
cmake --build --preset bench > /dev/null
workdir=${PCP_BENCH_DIR:-/tmp/pcp-compare}
mkdir -p "$workdir"
printf 'int main(void) { return 0; }\n' > "$workdir/do-nothing.c"
${CC:-cc} -O2 -static -o "$workdir/do-nothing" "$workdir/do-nothing.c"
python3 bench/startup_compare.py "$@" build-bench/bmp2pcp build-bench/pcp_make_bmp "$workdir/do-nothing" "$workdir"
