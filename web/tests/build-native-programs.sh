#!/bin/sh
# Builds the native pcpconvert and pcpview that the browser tests compare the
# page with: in the native build folder as it is configured, or, in a fresh
# clone, as the programs preset configures it.
set -eu
source_dir=$1
native_dir=$2
if [ ! -f "$native_dir/CMakeCache.txt" ]; then
    cmake -S "$source_dir" -B "$native_dir" -DCMAKE_BUILD_TYPE=Release -DPCP_BUILD_TESTS=OFF
fi
cmake --build "$native_dir" --parallel 2 --target pcpconvert pcpview
