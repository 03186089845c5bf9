#!/usr/bin/env bash
# The web page against the native pcpconvert on the same machine:
#
#   bench/web_compare.sh [--runs N] [--palette best|reference]
#
# Two 12-megapixel JPEG pictures (4000 x 3000): the picture of
# bench/convert_compare.sh, the sample scaled up (smooth, 1.4 MB), and the
# same with grain added, as a camera's photograph has it (3.3 MB), which
# costs a decoder more. Each converted by `pcpconvert --palette PALETTE`
# (wall time of the whole program) and by the page in headless Chromium
# (from the file's arrival in the worker to the pair-coded bytes: the
# browser's decoding, and the library as WebAssembly), medians of RUNS runs
# each, and their ratio. Builds the web preset and the native programs
# (build/) first; the pictures are made once under
# ${PCP_BENCH_DIR:-/tmp/pcp-convert}.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

runs=5 palette=best
while [ $# -gt 0 ]; do
    case $1 in
        --runs) runs=$2; shift 2 ;;
        --palette) palette=$2; shift 2 ;;
        *) echo "usage: $0 [--runs N] [--palette best|reference]" >&2; exit 2 ;;
    esac
done

source bench/compare_common.sh
check_runs_and_palette

tools/install-prerequisites.sh web
cmake --preset web > /dev/null
cmake --build --preset web > /dev/null
web/tests/build-native-programs.sh "$root" "$root/build" > /dev/null

work=${PCP_BENCH_DIR:-/tmp/pcp-convert}
mkdir -p "$work"
smooth=$(photo_12mp_jpeg)
grainy=$work/photo-12mp-grain.jpg
make_once "$grainy" convert samples/coffee.bmp -resize '4000x3000!' -attenuate 0.25 +noise Gaussian -quality 90 "$grainy"

echo "== 12-megapixel JPEG (4000 x 3000), --palette $palette, medians of $runs runs, $(date -u '+%Y-%m-%d')," \
    "load average $(cut -d' ' -f1-3 /proc/loadavg)"
for picture in "$smooth" "$grainy"; do
    native=()
    for _ in $(seq "$runs"); do
        started=$EPOCHREALTIME
        build/pcpconvert -q --palette "$palette" "$picture" "$work/native.pcp"
        native+=("$(awk -v s="$started" -v e="$EPOCHREALTIME" 'BEGIN { printf "%.4f", e - s }')")
    done
    native_s=$(median "${native[@]}")
    page_line=$(/usr/bin/python3 web/tests/browser_test.py --site build-web/site --time "$picture" --runs "$runs" \
        --palette "$palette")
    page_s=$(sed -n 's/^page: \([0-9.]*\) s.*/\1/p' <<< "$page_line")
    echo "$(basename "$picture") ($(($(stat -c %s "$picture") / 1000)) kB)"
    printf '  pcpconvert: %.3f s\n' "$native_s"
    echo "  $page_line"
    awk -v p="$page_s" -v n="$native_s" 'BEGIN { printf "  the page takes %.1f times as long as pcpconvert\n", p / n }'
done
