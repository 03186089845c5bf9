#!/usr/bin/env bash
# Builds the converter and the picture generator, installs the peer tools
# when missing, and compares whole runs. Extra arguments go to compare.py
# (for example --runs 11 --sizes 12,48).
set -euo pipefail
cd "$(dirname "$0")/.."

missing=()
dpkg -s imagemagick > /dev/null 2>&1 || missing+=(imagemagick)
dpkg -s netpbm > /dev/null 2>&1 || missing+=(netpbm)
if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake --preset bench > /dev/null
cmake --build --preset bench > /dev/null
workdir=${PCP_BENCH_DIR:-/tmp/pcp-compare}
python3 bench/compare.py "$@" build-bench/bmp2pcp build-bench/pcp_make_bmp "$workdir"
