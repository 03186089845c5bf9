#!/usr/bin/env bash
# Compares the pictures of the best palette method, bmp2pcp's own method
# and three general tools with what a user sees of 12 photographs
# at 100 x 50, and prints the table of docs/quality.md. Installs what it
# needs through the prerequisites script (level bench): the peers, numpy and
# the photographs, which come from the MATE desktop's nature backgrounds
# (JPEG, 1280 x 1024 to 2560 x 1920).
#
#   bench/quality_compare.sh [--ablation] [--check-set] [--dither LEVEL] [--side-by-side OUT.png [--side-by-side-rows A,B]] [PHOTO...]
#
# --check-set measures the 8 photographs of scikit-image's test data
# (Debian's python3-skimage) instead, pictures the method was not tuned on.
# --ablation adds a row for the best method with each of its levers taken
# away; --dither sets the best method's dither level (0 to 1);
# --side-by-side writes the pictures side by side, of every photograph
# or of those named. Photographs given on the command line replace the
# default set.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-prerequisites.sh bench

cmake --preset bench > /dev/null
cmake --build build-bench --target bmp2pcp pcpview pcp_best_convert -j2 > /dev/null
options=()
photos=()
while [ $# -gt 0 ]; do
    case $1 in
        --ablation) options+=("$1") ;;
        --check-set)
            skimage=/usr/lib/python3/dist-packages/skimage/data
            [ -f "$skimage/astronaut.png" ] || { echo "--check-set needs python3-skimage" >&2; exit 1; }
            for name in astronaut.png chelsea.png coffee.png hubble_deep_field.jpg ihc.png motorcycle_left.png \
                        retina.jpg rocket.jpg; do
                photos+=("$skimage/$name")
            done ;;
        --side-by-side) options+=("$1" "$(realpath -m "$2")"); shift ;;
        --side-by-side-rows | --dither) options+=("$1" "$2"); shift ;;
        *) photos+=("$1") ;;
    esac
    shift
done
if [ ${#photos[@]} -eq 0 ]; then
    photos=(/usr/share/backgrounds/mate/nature/*.jpg)
fi
workdir=${PCP_BENCH_DIR:-/tmp/pcp-quality}
# numpy comes from the system's package, which serves the system's Python.
/usr/bin/python3 bench/quality_compare.py "${options[@]}" build-bench "$workdir" "${photos[@]}"
