#!/usr/bin/env bash
# pcpconvert against ImageMagick on a phone's and a scanner's pictures, side
# by side, in the form of bench/convert_compare.sh:
#
#   bench/formats_compare.sh [--runs N] [--palette best|reference] [--programs DIR]
#
# 1. Equality: the 12-megapixel TIFF below, and a 16-bit tiled one, through
#    `pcpconvert --palette reference` give the bytes of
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
case $runs in '' | *[!0-9]* | 0) echo "--runs takes a positive whole number" >&2; exit 2 ;; esac
case $palette in best | reference) ;; *) echo "--palette takes best or reference" >&2; exit 2 ;; esac

tools/install-prerequisites.sh bench
if [ -z "$programs" ]; then
    cmake --preset bench > /dev/null
    cmake --build --preset bench > /dev/null
    programs=$root/build-bench
fi
export PATH="$(cd "$programs" && pwd):$PATH"
for tool in /usr/bin/time heif-enc tiffcp; do
    command -v "$tool" > /dev/null || { echo "needs $tool (tools/install-prerequisites.sh test)" >&2; exit 1; }
done

work=${PCP_BENCH_DIR:-/tmp/pcp-formats}
mkdir -p "$work"

fail() {
    echo "formats_compare: $*" >&2
    exit 1
}

median() {
    printf '%s\n' "$@" | sort -g |
        awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# "SECONDS KILOBYTES" of one run: wall time and maximum resident set.
measure() {
    /usr/bin/time -f '%e %M' -o "$work/time.txt" "$@" > /dev/null || fail "failed: $*"
    cat "$work/time.txt"
}

make_once() {  # FILE COMMAND...: runs the command to make FILE unless it exists
    local file=$1
    shift
    [ -f "$file" ] || { "$@" && [ -f "$file" ]; } || fail "could not make $file"
}

png12=$work/photo-12mp.png
heic12=$work/photo-12mp.heic
tiff12=$work/photo-12mp.tif
tiles16=$work/photo-12mp-tiles-16.tif
make_once "$png12" convert samples/coffee.bmp -resize '4000x3000!' png24:"$png12"
make_once "$heic12" heif-enc -q 80 "$png12" -o "$heic12"
make_once "$tiff12" convert "$png12" -compress LZW "$tiff12"
make_once "$work/plain-16.tif" convert "$png12" -depth 16 "$work/plain-16.tif"
make_once "$tiles16" tiffcp -t -w 256 -l 256 "$work/plain-16.tif" "$tiles16"

echo "== equality with ImageMagick's BMP through bmp2pcp (--palette reference)"
for picture in "$tiff12" "$tiles16"; do
    convert "$picture[0]" -type truecolor "BMP3:$work/recipe.bmp"
    bmp2pcp "$work/recipe.bmp" "$work/recipe.pcp"
    pcpconvert --palette reference "$picture" "$work/ours.pcp"
    cmp -s "$work/recipe.pcp" "$work/ours.pcp" || fail "$picture: pcpconvert differs from the recipe"
    echo "$(basename "$picture"): the same bytes"
done
rm -f "$work/recipe.bmp"

compare() {  # TITLE FILE
    echo
    echo "== $1, pcpconvert --palette $palette, medians of $runs runs"
    local ours_t=() ours_m=() im_t=() im_m=() t m
    for ((i = 0; i < runs; i++)); do
        read -r t m < <(measure pcpconvert --palette "$palette" "$2" "$work/ours.pcp")
        ours_t+=("$t") ours_m+=("$m")
        read -r t m < <(measure convert "$2" -resize '100x50!' -dither FloydSteinberg -colors 64 "$work/im.png")
        im_t+=("$t") im_m+=("$m")
    done
    local ot om it im
    ot=$(median "${ours_t[@]}") om=$(median "${ours_m[@]}") it=$(median "${im_t[@]}") im=$(median "${im_m[@]}")
    printf '%-12s %8s s %8.1f MB\n' pcpconvert "$ot" "$(awk -v k="$om" 'BEGIN { print k / 1024 }')"
    printf '%-12s %8s s %8.1f MB\n' ImageMagick "$it" "$(awk -v k="$im" 'BEGIN { print k / 1024 }')"
    awk -v a="$ot" -v b="$it" -v c="$om" -v d="$im" \
        'BEGIN { printf "ImageMagick / pcpconvert: %.1f times the time, %.1f times the peak memory\n", b / a, d / c }'
}

compare "12-megapixel HEIC (4000 x 3000)" "$heic12"
compare "12-megapixel TIFF (4000 x 3000, LZW)" "$tiff12"
compare "12-megapixel 16-bit tiled TIFF (4000 x 3000)" "$tiles16"
