#!/usr/bin/env bash
# Times our PCX load + save of a 4000 x 3000 three-plane picture against
# ImageMagick reading the same file into PPM and writing it back as PCX.
# Runs are interleaved so that a busy machine slows both sides alike; the
# medians are printed.
#
#   bench/pcx_compare.sh [RUNS]
#
# Environment: PCX_ROUNDTRIP (default build-bench/pcx_roundtrip), CONVERT
# (default: ImageMagick's own convert binary where Debian installs it, else
# convert on the PATH).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-7}
roundtrip=${PCX_ROUNDTRIP:-$root/build-bench/pcx_roundtrip}
convert=${CONVERT:-$(command -v convert-im6.q16 || command -v magick || command -v convert || true)}

if [ ! -x "$roundtrip" ]; then
    echo "pcx_roundtrip not found at $roundtrip: build it with cmake --build --preset bench" >&2
    exit 1
fi
if [ -z "$convert" ]; then
    echo "ImageMagick's convert not found: install imagemagick" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$roundtrip" --make "$work/in.pcx"
"$convert" "$work/in.pcx" "$work/in.ppm"

# Milliseconds taken by one command.
elapsed_ms() {
    local start end
    start=$EPOCHREALTIME
    "$@"
    end=$EPOCHREALTIME
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f\n", (e - s) * 1000 }'
}

median() {
    sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# One untimed pass of each warms the page cache and the binaries.
"$roundtrip" "$work/in.pcx" "$work/ours.pcx"
"$convert" "$work/in.pcx" "$work/im.ppm"
"$convert" "$work/in.ppm" "$work/im.pcx"

ours=() im_read=() im_write=() im_both=()
for ((i = 0; i < runs; i++)); do
    ours+=("$(elapsed_ms "$roundtrip" "$work/in.pcx" "$work/ours.pcx")")
    read_ms=$(elapsed_ms "$convert" "$work/in.pcx" "$work/im.ppm")
    write_ms=$(elapsed_ms "$convert" "$work/in.ppm" "$work/im.pcx")
    im_read+=("$read_ms")
    im_write+=("$write_ms")
    im_both+=("$(awk -v r="$read_ms" -v w="$write_ms" 'BEGIN { printf "%.1f\n", r + w }')")
done

cmp -s "$work/in.pcx" "$work/ours.pcx" || { echo "our load + save changed the file" >&2; exit 1; }

ours_median=$(printf '%s\n' "${ours[@]}" | median)
im_median=$(printf '%s\n' "${im_both[@]}" | median)
echo "picture: 4000 x 3000, 3 planes, $(stat -c %s "$work/in.pcx") bytes of PCX; $runs runs; convert: $convert"
echo "ours  LoadPcx + SavePcx          median ${ours_median} ms"
echo "ImageMagick PCX -> PPM           median $(printf '%s\n' "${im_read[@]}" | median) ms"
echo "ImageMagick PPM -> PCX           median $(printf '%s\n' "${im_write[@]}" | median) ms"
echo "ImageMagick both                 median ${im_median} ms"
awk -v o="$ours_median" -v m="$im_median" 'BEGIN { printf "ImageMagick / ours: %.2f\n", m / o }'
