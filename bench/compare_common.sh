# shellcheck shell=bash
# What the comparison scripts share; sourced from the top folder, after the
# script has set `work` (a folder for its pictures) and, where it times
# pcpconvert, `runs` and `palette`.
# shellcheck disable=SC2154  # those three are the sourcing script's

fail() {
    echo "$(basename "$0" .sh): $*" >&2
    exit 1
}

# --runs N and --palette best|reference, checked.
check_runs_and_palette() {
    case $runs in '' | *[!0-9]* | 0) fail "--runs takes a positive whole number" ;; esac
    case $palette in best | reference) ;; *) fail "--palette takes best or reference" ;; esac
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

# The bundled photograph at 4000 x 3000 as a JPEG of quality 90, the
# 12-megapixel picture the comparisons share.
photo_12mp_jpeg() {
    make_once "$work/photo-12mp.jpg" convert samples/coffee.bmp -resize '4000x3000!' -quality 90 "$work/photo-12mp.jpg"
    echo "$work/photo-12mp.jpg"
}

# Each picture through `pcpconvert --palette reference --fit stretch` gives
# the bytes of ImageMagick's 24-bit BMP of it through bmp2pcp.
check_recipe_equality() {
    echo "== equality with ImageMagick's BMP through bmp2pcp (--palette reference --fit stretch)"
    local picture
    for picture in "$@"; do
        convert "${picture}[0]" -type truecolor "BMP3:$work/recipe.bmp"
        bmp2pcp "$work/recipe.bmp" "$work/recipe.pcp"
        pcpconvert --palette reference --fit stretch "$picture" "$work/ours.pcp"
        cmp -s "$work/recipe.pcp" "$work/ours.pcp" || fail "$picture: pcpconvert differs from the recipe"
        echo "$(basename "$picture"): the same bytes"
    done
    rm -f "$work/recipe.bmp"
}

# TITLE FILE: pcpconvert --palette $palette against ImageMagick's
# `convert IN -resize 100x50! -dither FloydSteinberg -colors 64 OUT.png`,
# wall time and peak memory, medians of $runs interleaved runs.
compare_with_imagemagick() {
    echo
    echo "== $1, pcpconvert --palette $palette, medians of $runs runs"
    local ours_t=() ours_m=() im_t=() im_m=() t m i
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
