#!/usr/bin/env bash
# pcpconvert against ImageMagick on the pictures people have, side by side:
#
#   bench/convert_compare.sh [--runs N] [--count N] [--palette best|reference] [--no-folder]
#
# 1. Equality: for a picture of each format (PNG, JPEG, WebP, GIF) made from
#    the bundled photograph, `pcpconvert --palette reference --fit stretch` must give the
#    bytes of `convert IN -type truecolor BMP3:x.bmp; bmp2pcp x.bmp OUT`;
#    so must the 12-megapixel JPEG and the 40-megapixel PNG below.
# 2. A 12-megapixel JPEG (4000 x 3000): pcpconvert against ImageMagick's
#    `convert IN -resize 100x50! -dither FloydSteinberg -colors 64 OUT.png`,
#    wall time and peak memory (maximum resident set), medians of RUNS
#    interleaved runs.
# 3. A 40-megapixel PNG (7300 x 5480): pcpconvert's wall time and peak
#    memory, and ImageMagick's once.
# 4. A folder of COUNT JPEG photographs (copies of the sample at 2000 x 1500):
#    pictures a second of `pcpconvert -o`, of mogrify (nproc single-threaded
#    processes, 16 pictures each, the faster form in bench/batch_compare.sh)
#    and of README's xargs recipe with bmp2pcp, given ImageMagick's BMP of
#    each picture first. One run each (mogrify takes minutes).
#
# PALETTE is pcpconvert's method (default best; reference where best is not
# in the build). Pictures are made once under ${PCP_BENCH_DIR:-/tmp/pcp-convert}
# (about 1.5 GB with the default COUNT of 1000) and read from the page
# cache. Installs what is missing (tools/install-prerequisites.sh bench) and
# builds the bench preset.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

runs=5 count=1000 palette=best folder=yes
while [ $# -gt 0 ]; do
    case $1 in
        --runs) runs=$2; shift 2 ;;
        --count) count=$2; shift 2 ;;
        --palette) palette=$2; shift 2 ;;
        --no-folder) folder=no; shift ;;
        *) echo "usage: $0 [--runs N] [--count N] [--palette best|reference] [--no-folder]" >&2; exit 2 ;;
    esac
done
case $count in '' | *[!0-9]* | 0) echo "--count takes a positive whole number" >&2; exit 2 ;; esac

source bench/compare_common.sh
check_runs_and_palette

tools/install-prerequisites.sh bench
cmake --preset bench > /dev/null
cmake --build --preset bench > /dev/null
export PATH="$root/build-bench:$PATH"
command -v /usr/bin/time > /dev/null || { echo "needs /usr/bin/time (package time)" >&2; exit 1; }

work=${PCP_BENCH_DIR:-/tmp/pcp-convert}
mkdir -p "$work"
jobs=$(nproc)

jpeg12=$(photo_12mp_jpeg)
png40=$work/photo-40mp.png
make_once "$png40" convert samples/coffee.bmp -resize '7300x5480!' png24:"$png40"
make_once "$work/photo.png" convert samples/coffee.bmp png24:"$work/photo.png"
make_once "$work/photo.jpg" cp samples/coffee.jpg "$work/photo.jpg"
make_once "$work/photo.webp" cwebp -quiet -lossless "$work/photo.png" -o "$work/photo.webp"
make_once "$work/photo.gif" convert samples/coffee.bmp -colors 200 "$work/photo.gif"

check_recipe_equality "$work/photo.png" "$work/photo.jpg" "$work/photo.webp" "$work/photo.gif" "$jpeg12" "$png40"

if ! pcpconvert --palette "$palette" samples/coffee.jpg "$work/check.pcp" 2> "$work/check.txt"; then
    fail "pcpconvert --palette $palette: $(cat "$work/check.txt")"
fi

compare_with_imagemagick "12-megapixel JPEG (4000 x 3000)" "$jpeg12"

echo
echo "== 40-megapixel PNG (7300 x 5480), pcpconvert --palette $palette, medians of $runs runs"
ours_t=() ours_m=()
for ((i = 0; i < runs; i++)); do
    read -r t m < <(measure pcpconvert --palette "$palette" "$png40" "$work/ours.pcp")
    ours_t+=("$t") ours_m+=("$m")
done
read -r it im < <(measure convert "$png40" -resize '100x50!' -dither FloydSteinberg -colors 64 "$work/im.png")
printf '%-12s %8s s %8.1f MB\n' pcpconvert "$(median "${ours_t[@]}")" \
    "$(awk -v k="$(median "${ours_m[@]}")" 'BEGIN { print k / 1024 }')"
printf '%-12s %8s s %8.1f MB (one run)\n' ImageMagick "$it" "$(awk -v k="$im" 'BEGIN { print k / 1024 }')"

[ "$folder" = yes ] || exit 0

echo
echo "== a folder of $count JPEG photographs (2000 x 1500), $jobs at once"
photos=$work/photos
one=$work/photo-3mp.jpg
make_once "$one" convert samples/coffee.bmp -resize '2000x1500!' -quality 90 "$one"
mkdir -p "$photos"
find "$photos" -type f -name '*.jpg' ! -size "$(stat -c %s "$one")c" -delete
for ((i = 1; i <= count; i++)); do
    printf -v name '%s/photo-%04d.jpg' "$photos" "$i"
    [ -f "$name" ] || cp "$one" "$name"
done
cat "$photos"/*.jpg > /dev/null

rate() {  # SECONDS: pictures a second
    awk -v n="$count" -v s="$1" 'BEGIN { printf "%.1f a second (%.1f s)", n / s, s }'
}
seconds() {
    local start=$EPOCHREALTIME
    "$@" > /dev/null || fail "failed: $*"
    awk -v s="$start" -v e="$EPOCHREALTIME" 'BEGIN { printf "%.3f\n", e - s }'
}
outputs() { find "$1" -type f -name "$2" | wc -l; }

rm -rf "$work/out-ours" && mkdir "$work/out-ours"
t=$(seconds pcpconvert -q --palette "$palette" -j "$jobs" -o "$work/out-ours" "$photos"/*.jpg)
[ "$(outputs "$work/out-ours" '*.pcp')" -eq "$count" ] || fail "pcpconvert -o wrote the wrong number of files"
echo "pcpconvert -o:        $(rate "$t")"

# README's recipe for BMP files, each JPEG first made a BMP by ImageMagick.
recipe() (
    cd "$photos" &&
    find . -type f -name '*.jpg' -print0 | xargs -0 -P "$jobs" -n 16 sh -c \
        's=0; for f; do convert "$f" -type truecolor "BMP3:${f%.jpg}.bmp" && bmp2pcp "${f%.jpg}.bmp" "${f%.jpg}.pcp" || s=1; rm -f "${f%.jpg}.bmp"; done; exit $s' sh
)
find "$photos" -name '*.pcp' -delete
t=$(seconds recipe)
[ "$(outputs "$photos" '*.pcp')" -eq "$count" ] || fail "the recipe wrote the wrong number of files"
find "$photos" -name '*.pcp' -delete
echo "convert + bmp2pcp:    $(rate "$t")"

rm -rf "$work/out-mogrify" && mkdir "$work/out-mogrify"
mogrify_split() (
    cd "$photos" &&
    find . -type f -name '*.jpg' -print0 | MAGICK_THREAD_LIMIT=1 xargs -0 -P "$jobs" -n 16 \
        mogrify -path "$work/out-mogrify" -resize '100x50!' -dither FloydSteinberg -colors 64 -format png
)
t=$(seconds mogrify_split)
[ "$(outputs "$work/out-mogrify" '*.png')" -eq "$count" ] || fail "mogrify wrote the wrong number of files"
echo "mogrify:              $(rate "$t")"
