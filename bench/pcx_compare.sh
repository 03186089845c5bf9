#!/usr/bin/env bash
# Times our PCX load + save (pcx_roundtrip: LoadPcx, then SavePcx) against
# Netpbm's `pcxtoppm IN | ppmtopcx -24bit > OUT` on the same 4000 x 3000
# three-plane file, for two pictures: a bundled photograph scaled up, and
# noise. With --imagemagick, ImageMagick's `convert IN.pcx OUT.pcx` is an
# extra column (it takes about ten times as long as the rest together).
#
#   bench/pcx_compare.sh [--imagemagick] [RUNS]      (RUNS defaults to 9)
#
# The machine is shared, so every run times each command once in turn, and
# the medians are compared; the load average is printed before and after.
# Our output must equal its input: load + save is byte-stable on our files.
#
# The photograph is scaled with ImageMagick when it is there, else with
# Netpbm's pamscale.
#
# Environment: PCX_ROUNDTRIP (default build-bench/pcx_roundtrip), CONVERT
# (default: ImageMagick's own convert binary where Debian installs it, else
# convert on the PATH), PCX_SAMPLE (default samples/coffee.bmp).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
with_imagemagick=0
if [ "${1:-}" = "--imagemagick" ]; then
    with_imagemagick=1
    shift
fi
runs=${1:-9}
roundtrip=${PCX_ROUNDTRIP:-$root/build-bench/pcx_roundtrip}
sample=${PCX_SAMPLE:-$root/samples/coffee.bmp}
convert=${CONVERT:-$(command -v convert-im6.q16 || command -v magick || command -v convert || true)}

if [ ! -x "$roundtrip" ]; then
    echo "pcx_roundtrip not found at $roundtrip: build it with cmake --build --preset bench" >&2
    exit 1
fi
for tool in pcxtoppm ppmtopcx bmptopnm pamscale; do
    if ! command -v "$tool" > /dev/null; then
        echo "$tool not found: install netpbm" >&2
        exit 1
    fi
done
if [ "$with_imagemagick" = 1 ] && [ -z "$convert" ]; then
    echo "ImageMagick's convert not found: install imagemagick" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Both inputs are our own files: Netpbm's PCX of the scaled photograph
# passes once through load + save, and the noise is written by SavePcx.
if [ -n "$convert" ]; then
    scaler="ImageMagick -resize"
    "$convert" "$sample" -resize '4000x3000!' ppm:- | ppmtopcx -24bit > "$work/photo-netpbm.pcx"
else
    scaler="Netpbm pamscale"
    bmptopnm "$sample" 2> /dev/null | pamscale -xsize 4000 -ysize 3000 | ppmtopcx -24bit > "$work/photo-netpbm.pcx"
fi
"$roundtrip" "$work/photo-netpbm.pcx" "$work/photo.pcx"
"$roundtrip" --noise "$work/noise.pcx"
pictures=(photo noise)

# Milliseconds taken by one command line, run by bash (a pipeline included).
elapsed_ms() {
    local start end
    start=$EPOCHREALTIME
    if ! eval "$1"; then
        echo "failed: $1" >&2
        return 1
    fi
    end=$EPOCHREALTIME
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f\n", (e - s) * 1000 }'
}

# The median of a list of numbers separated by spaces.
median() {
    tr ' ' '\n' <<< "$1" | sed '/^$/d' | sort -g |
        awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

ours_cmd() { printf '%q %q %q' "$roundtrip" "$work/$1.pcx" "$work/$1-ours.pcx"; }
netpbm_cmd() { printf 'pcxtoppm %q | ppmtopcx -24bit > %q' "$work/$1.pcx" "$work/$1-netpbm.pcx"; }
imagemagick_cmd() { printf '%q %q %q' "$convert" "$work/$1.pcx" "pcx:$work/$1-im.pcx"; }

tools=(ours netpbm)
[ "$with_imagemagick" = 1 ] && tools+=(imagemagick)

# One untimed pass of each warms the page cache and the binaries.
for picture in "${pictures[@]}"; do
    for tool in "${tools[@]}"; do
        eval "$("${tool}_cmd" "$picture")"
    done
done

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
declare -A times
for ((i = 0; i < runs; i++)); do
    for picture in "${pictures[@]}"; do
        for tool in "${tools[@]}"; do
            ms=$(elapsed_ms "$("${tool}_cmd" "$picture")")
            times[$picture,$tool]+="$ms "
        done
    done
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

for picture in "${pictures[@]}"; do
    cmp -s "$work/$picture.pcx" "$work/$picture-ours.pcx" ||
        { echo "our load + save changed the $picture file" >&2; exit 1; }
done

echo "4000 x 3000 x 3 planes, $runs interleaved runs, $(nproc) CPUs; load average before $load_before, after $load_after"
echo "photo: $(basename "$sample") scaled up by $scaler; noise: pcx_roundtrip --noise"
[ "$with_imagemagick" = 1 ] && echo "ImageMagick: $convert"
printf '%-8s %12s %10s' picture "PCX bytes" "ours ms"
printf '%12s %14s' "Netpbm ms" "Netpbm/ours"
[ "$with_imagemagick" = 1 ] && printf '%16s %18s' "ImageMagick ms" "ImageMagick/ours"
echo
for picture in "${pictures[@]}"; do
    ours=$(median "${times[$picture,ours]}")
    printf '%-8s %12s %10s' "$picture" "$(stat -c %s "$work/$picture.pcx")" "$ours"
    for tool in "${tools[@]:1}"; do
        theirs=$(median "${times[$picture,$tool]}")
        if [ "$tool" = netpbm ]; then
            printf '%12s %14s' "$theirs" "$(awk -v t="$theirs" -v o="$ours" 'BEGIN { printf "%.2f", t / o }')"
        else
            printf '%16s %18s' "$theirs" "$(awk -v t="$theirs" -v o="$ours" 'BEGIN { printf "%.2f", t / o }')"
        fi
    done
    echo
done
echo "medians; ours and its input compared byte for byte"
