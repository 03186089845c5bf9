#!/usr/bin/env bash
# Throughput of converting a whole folder: the README's parallel recipe
# (find -print0 | xargs -0 -P "$(nproc)" ... bmp2pcp) against ImageMagick's
# mogrify doing the comparable job (scale to 100 x 50, 64 colours with
# Floyd-Steinberg dithering, one PNG per picture) on the same folder.
#
#   bench/batch_compare.sh [--runs N] [--im-runs N] [--im-single-runs N] [--count N] [--sizes 0.3,3]
#
# For each size it makes COUNT copies (default 1000) of samples/coffee.bmp
# scaled to 640 x 480 (0.3 megapixels) or 2000 x 1500 (3 megapixels) as
# 24-bit BMPs, warms the page cache with them, and times whole runs side by
# side, interleaved round by round, and prints the medians as pictures a
# second:
#   - ours:      the README recipe, 16 names per sh (-n 16);
#   - ours -n 1: the same with one sh per picture, to show what batching saves;
#   - mogrify split: nproc mogrify processes at once over the same folder
#     (xargs -P "$(nproc)" -n 16, MAGICK_THREAD_LIMIT=1 so that the processes
#     do not also each start a thread per core);
#   - mogrify one: a single mogrify over every picture, with ImageMagick's own
#     threading.
# Every other round runs the forms in the opposite order. mogrify costs about
# half a second of CPU a picture whatever the size (its 64-colour reduction
# dominates), so a run over 1000 pictures takes 4 to 10 minutes: each mogrify
# form runs 3 times by default (--im-runs, --im-single-runs), against 5 for
# ours (--runs), and the whole script takes about 90 minutes on 2 cores. The
# faster mogrify form is the one compared. Outputs are removed before each
# run and checked after it, untimed: COUNT .pcp files, each equal to a single
# conversion of the same picture, or COUNT PNG files from mogrify. Before the
# timing the script runs the recipe on a folder of awkwardly named pictures
# and checks every one.
#
# Needs about 10 GB under ${PCP_BENCH_DIR:-/tmp/pcp-batch} for the default
# 1000 copies of each size (kept for the next run) and as much free memory to
# hold the 3-megapixel folder in the page cache. Installs what is missing
# (tools/install-prerequisites.sh bench) and builds the bench preset.
# shellcheck disable=SC2016  # the sh -c programs and one file name are meant literally
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

runs=5 im_runs=3 im_single_runs=3 count=1000 sizes=0.3,3
while [ $# -gt 0 ]; do
    case $1 in
        --runs) runs=$2; shift 2 ;;
        --im-runs) im_runs=$2; shift 2 ;;
        --im-single-runs) im_single_runs=$2; shift 2 ;;
        --count) count=$2; shift 2 ;;
        --sizes) sizes=$2; shift 2 ;;
        *) echo "usage: $0 [--runs N] [--im-runs N] [--im-single-runs N] [--count N] [--sizes 0.3,3]" >&2; exit 2 ;;
    esac
done
for n in "$runs" "$count"; do
    case $n in '' | *[!0-9]* | 0) echo "--runs and --count take a positive whole number" >&2; exit 2 ;; esac
done
for n in "$im_runs" "$im_single_runs"; do
    case $n in '' | *[!0-9]*) echo "--im-runs and --im-single-runs take a whole number" >&2; exit 2 ;; esac
done

tools/install-prerequisites.sh bench

cmake --preset bench > /dev/null
cmake --build --preset bench > /dev/null
# The recipe calls bmp2pcp by name, as a user's would.
export PATH="$root/build-bench:$PATH"

# ImageMagick's own programs (a convert earlier on the PATH may be something else).
if command -v convert-im6.q16 > /dev/null; then
    convert=(convert-im6.q16) mogrify=(mogrify-im6.q16)
elif command -v magick > /dev/null; then
    convert=(magick) mogrify=(magick mogrify)
else
    convert=(convert) mogrify=(mogrify)
fi

work=${PCP_BENCH_DIR:-/tmp/pcp-batch}
mkdir -p "$work"
jobs=$(nproc)

# The README recipe, word for word, run in the folder given.
recipe() (
    cd "$1" &&
    find . -type f -name '*.bmp' -print0 | xargs -0 -P "$(nproc)" -n 16 sh -c 's=0; for f; do bmp2pcp "$f" "${f%.bmp}.pcp" || s=1; done; exit $s' sh
)

# The same with one sh per picture.
recipe_n1() (
    cd "$1" &&
    find . -type f -name '*.bmp' -print0 | xargs -0 -P "$(nproc)" -n 1 sh -c 's=0; for f; do bmp2pcp "$f" "${f%.bmp}.pcp" || s=1; done; exit $s' sh
)

mogrify_args=(-resize '100x50!' -dither FloydSteinberg -colors 64 -format png)

# nproc single-threaded mogrify processes at once, 16 pictures each.
mogrify_split() (
    cd "$1" &&
    find . -type f -name '*.bmp' -print0 |
        MAGICK_THREAD_LIMIT=1 xargs -0 -P "$jobs" -n 16 "${mogrify[@]}" -path "$2" "${mogrify_args[@]}"
)

# One mogrify over every picture (the names are ours, none starts with '-').
mogrify_one() (
    cd "$1" && "${mogrify[@]}" -path "$2" "${mogrify_args[@]}" ./*.bmp
)

# Seconds taken by a command (each of the above runs in a subshell of its own).
elapsed() {
    local start end status=0
    start=$EPOCHREALTIME
    "$@" || status=$?
    end=$EPOCHREALTIME
    if [ "$status" -ne 0 ]; then
        echo "failed ($status): $*" >&2
        exit 1
    fi
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", e - s }'
}

median() {
    printf '%s\n' "$@" | sort -g |
        awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

count_files() {  # FOLDER PATTERN: how many files match, whatever their names
    find "$1" -type f -name "$2" -print0 | tr -cd '\0' | wc -c
}

fail() {
    echo "batch_compare: $*" >&2
    exit 1
}

# The recipe on awkward names: spaces, quotes, a newline, a tab, leading
# dashes, a backslash, shell syntax, a glob character, non-ASCII, a double
# extension, a subfolder with a space; a file that is not a BMP makes the
# whole run fail while every other picture is still converted.
check_awkward_names() {
    local dir=$work/awkward name
    rm -rf "$dir"
    mkdir -p "$dir/sub dir/deeper"
    local names=("plain" "with space" "it's \"quoted\"" $'new\nline' $'tab\tname' "-x" "--help" 'back\slash'
                 'sub dir/deeper/$(echo hi) *' "sub dir/ünï" "x.bmp")
    for name in "${names[@]}"; do
        cp samples/coffee.bmp "$dir/$name.bmp"
    done
    bmp2pcp samples/coffee.bmp "$work/coffee-reference.pcp"
    printf 'not a picture' > "$dir/broken.bmp"
    local status=0
    recipe "$dir" > "$work/awkward-messages.txt" || status=$?
    [ "$status" -eq 123 ] || fail "the recipe exited with $status, not 123 (xargs: a command failed), with a broken picture"
    grep -qF "Input file './broken.bmp' is not a .BMP file" "$work/awkward-messages.txt" ||
        fail "no message named the broken picture"
    rm -f "$dir/broken.bmp" "$dir/broken.pcp"
    for name in "${names[@]}"; do
        cmp -s "$work/coffee-reference.pcp" "$dir/$name.pcp" || fail "after a failure elsewhere, no correct output for '$name.bmp'"
    done
    find "$dir" -name '*.pcp' -delete
    recipe "$dir" > "$work/awkward-messages.txt" || fail "the recipe failed on awkward names"
    [ ! -s "$work/awkward-messages.txt" ] || fail "the recipe printed: $(cat "$work/awkward-messages.txt")"
    for name in "${names[@]}"; do
        cmp -s "$work/coffee-reference.pcp" "$dir/$name.pcp" || fail "no correct output for '$name.bmp'"
    done
    [ "$(count_files "$dir" '*.pcp')" -eq "${#names[@]}" ] || fail "the recipe wrote outputs other than NAME.pcp"
    echo "recipe on ${#names[@]} awkwardly named pictures and a broken one: exit status 123 with the broken one, 0 without; every output right"
}

# After a run over the folder: COUNT outputs, each equal to a single conversion
# of the same picture (all the copies are alike, so of the first).
check_pcp() {
    local dir=$1 what=$2 found
    found=$(count_files "$dir" '*.pcp')
    [ "$found" -eq "$count" ] || fail "$what: $found .pcp files, not $count"
    find "$dir" -name '*.pcp' -print0 |
        xargs -0 -n 64 sh -c 'for f; do cmp -s "$0" "$f" || { echo "differs: $f"; exit 255; }; done' "$work/single.pcp" ||
        fail "$what: an output differs from a single conversion of the same picture"
}

check_png() {
    local found
    found=$(count_files "$1" '*.png')
    [ "$found" -eq "$count" ] || fail "$2: $found PNG files, not $count"
}

declare -A dims=([0.3]=640x480 [3]=2000x1500)

# COUNT hard copies (no links) of the sample at one size, made once and kept.
make_folder() {
    local size=$1 dir=$2 geometry=${dims[$1]}
    local one=$work/coffee-$geometry.bmp
    if [ ! -f "$one" ]; then
        "${convert[@]}" samples/coffee.bmp -resize "$geometry!" -type truecolor "BMP3:$one.tmp"
        mv "$one.tmp" "$one"
    fi
    mkdir -p "$dir"
    # A copy of another size or cut short is made again.
    find "$dir" -type f -name 'coffee-*.bmp' ! -size "$(stat -c %s "$one")c" -delete
    local i name
    for ((i = 1; i <= count; i++)); do
        printf -v name '%s/coffee-%04d.bmp' "$dir" "$i"
        [ -f "$name" ] || cp "$one" "$name"
    done
    # Copies from an earlier run with a larger --count.
    find "$dir" -name 'coffee-*.bmp' | while IFS= read -r name; do
        i=${name##*/coffee-}
        i=${i%.bmp}
        [ "$((10#$i))" -le "$count" ] || rm "$name"
    done
    find "$dir" -type f ! -name 'coffee-*.bmp' -delete
}

echo "load before: $(uptime)"
echo "cores: $jobs; ImageMagick: $("${mogrify[@]}" -version | head -1)"
check_awkward_names

rows=() times=()
for size in ${sizes//,/ }; do
    [ -n "${dims[$size]:-}" ] || fail "unknown size $size (0.3 or 3)"
    dir=$work/$size-mp
    out=$work/$size-mp-mogrify
    make_folder "$size" "$dir"
    t_ours=() t_n1=() t_split=() t_one=()
    rounds=$runs
    [ "$im_runs" -gt "$rounds" ] && rounds=$im_runs
    [ "$im_single_runs" -gt "$rounds" ] && rounds=$im_single_runs
    bmp2pcp "$dir/coffee-0001.bmp" "$work/single.pcp"
    for ((round = 1; round <= rounds; round++)); do
        find "$dir" -type f -name '*.bmp' -exec cat {} + > /dev/null  # into the page cache
        echo "$size MP, round $round of $rounds: $(uptime)" >&2
        forms=()
        [ "$round" -le "$runs" ] && forms+=(ours n1)
        [ "$round" -le "$im_runs" ] && forms+=(split)
        [ "$round" -le "$im_single_runs" ] && forms+=(one)
        if ((round % 2 == 0)); then  # every other round in the opposite order
            reversed=()
            for ((i = ${#forms[@]} - 1; i >= 0; i--)); do reversed+=("${forms[i]}"); done
            forms=("${reversed[@]}")
        fi
        for form in "${forms[@]}"; do
            case $form in
                ours)
                    find "$dir" -name '*.pcp' -delete
                    t_ours+=("$(elapsed recipe "$dir")")
                    check_pcp "$dir" "$size MP, recipe" ;;
                n1)
                    find "$dir" -name '*.pcp' -delete
                    t_n1+=("$(elapsed recipe_n1 "$dir")")
                    check_pcp "$dir" "$size MP, recipe with -n 1" ;;
                split)
                    rm -rf "$out" && mkdir "$out"
                    t_split+=("$(elapsed mogrify_split "$dir" "$out")")
                    check_png "$out" "$size MP, mogrify split" ;;
                one)
                    rm -rf "$out" && mkdir "$out"
                    t_one+=("$(elapsed mogrify_one "$dir" "$out")")
                    check_png "$out" "$size MP, mogrify in one process" ;;
            esac
        done
    done
    find "$dir" -name '*.pcp' -delete
    rm -rf "$out"
    times+=("$size MP, seconds by round: ours ${t_ours[*]}; -n 1 ${t_n1[*]}; mogrify split ${t_split[*]:--}; mogrify one ${t_one[*]:--}")

    rows+=("$size ${dims[$size]} $(median "${t_ours[@]}") $(median "${t_n1[@]}") \
$( [ "$im_runs" -gt 0 ] && median "${t_split[@]}" || echo -) $( [ "$im_single_runs" -gt 0 ] && median "${t_one[@]}" || echo -)")
done

echo "load after:  $(uptime)"
echo
printf '%4s %-10s | %-22s %-22s | %-22s %-22s | %s\n' MP size "ours (-n 16)" "ours, -n 1" "mogrify, $jobs processes" "mogrify, 1 process" "ours / best mogrify"
for row in "${rows[@]}"; do
    read -r size geometry ours n1 split one <<< "$row"
    awk -v size="$size" -v g="$geometry" -v c="$count" -v a="$ours" -v b="$n1" -v s="$split" -v o="$one" \
        -v r="$runs" -v ri="$im_runs" -v rs="$im_single_runs" '
        function cell(t, n) { return t == "-" ? "-" : sprintf("%7.1f/s %7.2fs x%d", c / t, t, n) }
        BEGIN {
            best = s; which = "split"
            if (best == "-" || (o != "-" && o < best)) { best = o; which = "1 process" }
            ratio = best == "-" ? "-" : sprintf("%.1f (vs %s)", best / a, which)
            printf "%4s %-10s | %-22s %-22s | %-22s %-22s | %s\n", size, g, cell(a, r), cell(b, r), cell(s, ri), cell(o, rs), ratio
        }'
done
echo "pictures a second over $count pictures (median seconds for the folder, runs); interleaved rounds, page cache warm"
printf '%s\n' "${times[@]}"
