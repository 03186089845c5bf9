#!/usr/bin/env bash
# pcpconvert against ImageMagick on a phone's and a scanner's pictures, side
# by side, in the form of bench/convert_compare.sh:
#
#   bench/formats_compare.sh [--runs N] [--palette best|reference] [--programs DIR]
#
# 1. Equality: the 12-megapixel TIFF below, and a 16-bit tiled one, through
#    `pcpconvert --palette reference --fit stretch` give the bytes of
#    `convert IN -type truecolor BMP3:x.bmp; bmp2pcp x.bmp OUT`. (HEIC is
#    decoded by libheif's own colour conversion, ImageMagick's differs by a
#    level or so: see docs/formats.md.)
# 2. A 12-megapixel HEIC (4000 x 3000, heif-enc -q 80) and a 12-megapixel
#    TIFF (4000 x 3000, 8-bit RGB, LZW): pcpconvert against ImageMagick's
#    `convert IN -resize 100x50! -dither FloydSteinberg -colors 64 OUT.png`,
#    wall time and peak memory (maximum resident set), medians of RUNS
#    interleaved runs.
#
# PALETTE is pcpconvert's method (default best). Pictures are made once
# under ${PCP_BENCH_DIR:-/tmp/pcp-formats} and read from the page cache.
# Installs what is missing (tools/install-prerequisites.sh bench) and builds
# the bench preset, unless --programs names a folder holding pcpconvert and
# bmp2pcp already built (Release).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

runs=5 palette=best programs=
while [ $# -gt 0 ]; do
    case $1 in
        --runs) runs=$2; shift 2 ;;
        --palette) palette=$2; shift 2 ;;
        --programs) programs=$2; shift 2 ;;
        *) echo "usage: $0 [--runs N] [--palette best|reference] [--programs DIR]" >&2; exit 2 ;;
    esac
done

source bench/compare_common.sh
check_runs_and_palette

tools/install-prerequisites.sh bench
if [ -z "$programs" ]; then
    cmake --preset bench > /dev/null
    cmake --build --preset bench > /dev/null
    programs=$root/build-bench
fi
programs=$(cd "$programs" && pwd) || exit 1
export PATH="$programs:$PATH"
for tool in /usr/bin/time heif-enc tiffcp; do
    command -v "$tool" > /dev/null || { echo "needs $tool (tools/install-prerequisites.sh test)" >&2; exit 1; }
done

work=${PCP_BENCH_DIR:-/tmp/pcp-formats}
mkdir -p "$work"

png12=$work/photo-12mp.png
heic12=$work/photo-12mp.heic
tiff12=$work/photo-12mp.tif
tiles16=$work/photo-12mp-tiles-16.tif
make_once "$png12" convert samples/coffee.bmp -resize '4000x3000!' png24:"$png12"
make_once "$heic12" heif-enc -q 80 "$png12" -o "$heic12"
make_once "$tiff12" convert "$png12" -compress LZW "$tiff12"
make_once "$work/plain-16.tif" convert "$png12" -depth 16 "$work/plain-16.tif"
make_once "$tiles16" tiffcp -t -w 256 -l 256 "$work/plain-16.tif" "$tiles16"

check_recipe_equality "$tiff12" "$tiles16"

compare_with_imagemagick "12-megapixel HEIC (4000 x 3000)" "$heic12"
compare_with_imagemagick "12-megapixel TIFF (4000 x 3000, LZW)" "$tiff12"
compare_with_imagemagick "12-megapixel 16-bit tiled TIFF (4000 x 3000)" "$tiles16"
