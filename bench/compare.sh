#!/usr/bin/env bash
# Builds the converter and the picture generator, installs the peer tools
# when missing, and compares whole runs. Extra arguments go to compare.py
# (for example --runs 11 --sizes 12,48).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-prerequisites.sh bench

cmake --preset bench > /dev/null
cmake --build --preset bench > /dev/null
workdir=${PCP_BENCH_DIR:-/tmp/pcp-compare}
python3 bench/compare.py "$@" build-bench/bmp2pcp build-bench/pcp_make_bmp "$workdir"
