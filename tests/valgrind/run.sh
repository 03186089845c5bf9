#!/usr/bin/env bash
# Runs the converters and the viewer under valgrind's memcheck: every bundled
# sample through bmp2pcp, each result through pcpview's three modes, the
# bundled JPEG and the viewer's PNG through pcpconvert with the reference
# method, a BMP and the JPEG with the best method, then a few failure paths of
# every program. Fails on any memcheck error or leak
# (still-reachable blocks included) and on an unexpected exit status.
#
#   tests/valgrind/run.sh [build directory]    (default: build-memcheck)
#
# The build directory must hold a build without sanitizers whose programs
# use the shared C library and C++ runtime, so that memcheck can follow
# every allocation, operator new's too: the memcheck preset's (the default
# preset builds the C++ runtime into the programs).
set -euo pipefail
cd "$(dirname "$0")/../.."

build="${1:-build-memcheck}"
converter="$build/bmp2pcp"
viewer="$build/pcpview"
pictures="$build/pcpconvert"
for program in "$converter" "$viewer" "$pictures"; do
    if [ ! -x "$program" ]; then
        echo "No $program: build the memcheck preset first (cmake --preset memcheck && cmake --build --preset memcheck)." >&2
        exit 2
    fi
done

scratch="$(mktemp -d "${TMPDIR:-/tmp}/pcp-valgrind.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

runs=0
failures=0

# check EXPECTED_STATUS NAME COMMAND... : runs the command under memcheck,
# with standard input from the file CHECK_INPUT names (none by default).
# The program's own status and memcheck's verdict are judged apart, since
# the failure paths exit with 1 themselves.
check() {
    local expected="$1" name="$2"
    shift 2
    local log="$scratch/$name.log"
    local status=0
    valgrind --quiet --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=all --show-leak-kinds=all \
        --suppressions=tests/valgrind/decoders.supp --log-file="$log" "$@" < "${CHECK_INPUT:-/dev/null}" > "$scratch/$name.out" 2>&1 || status=$?
    runs=$((runs + 1))
    if [ "$status" -ne "$expected" ] || [ -s "$log" ]; then
        failures=$((failures + 1))
        echo "FAILED: $name (status $status, expected $expected)"
        cat "$log" "$scratch/$name.out"
    else
        echo "ok: $name"
    fi
}

for sample in samples/*.bmp; do
    name="$(basename "$sample" .bmp)"
    check 0 "convert-$name" "$converter" "$sample" "$scratch/$name.pcp"
    check 0 "preview-$name" "$viewer" "$scratch/$name.pcp"
    check 0 "bmp-$name" "$viewer" "$scratch/$name.pcp" "$scratch/$name-view.bmp"
    check 0 "info-$name" "$viewer" --info "$scratch/$name.pcp"
    # The viewer's BMP goes back through the converter.
    check 0 "reconvert-$name" "$converter" "$scratch/$name-view.bmp" "$scratch/$name-again.pcp"
done

# Failure paths: a cut input, an unwritable output, a damaged picture.
first="$(ls samples/*.bmp | head -n 1)"
head -c 20 "$first" > "$scratch/cut.bmp"
check 1 "convert-cut-header" "$converter" "$scratch/cut.bmp" "$scratch/cut.pcp"
head -c 5000 "$first" > "$scratch/short.bmp"
check 0 "convert-cut-pixels" "$converter" "$scratch/short.bmp" "$scratch/short.pcp"
check 1 "convert-missing-directory" "$converter" "$first" "$scratch/missing/out.pcp"
check 1 "convert-full-device" "$converter" "$first" /dev/full
picture="$scratch/$(basename "$first" .bmp).pcp"
head -c 1000 "$picture" > "$scratch/cut.pcp"
check 1 "view-cut-picture" "$viewer" "$scratch/cut.pcp" "$scratch/cut-view.bmp"
check 1 "view-missing-directory" "$viewer" "$picture" "$scratch/missing/out.bmp"
check 2 "view-wrong-arguments" "$viewer" --bogus

# pcpconvert: a JPEG, a PNG of the viewer's, a folder run on two threads,
# standard input, and the decoders' failure paths (their long jumps too).
check 0 "pictures-jpeg" "$pictures" --palette reference samples/coffee.jpg "$scratch/coffee-jpeg.pcp"
# The best method, on a BMP, and on the JPEG, which it has decoded at a reduced
# size (DCT scaling). There libjpeg-turbo's SIMD routines leave memcheck unable
# to follow two bytes at the right edge of every row (it calls them
# uninitialised, from the library's own row buffers): the bytes are the same
# whatever those buffers held before, and the same as the library's plain C
# code gives, which memcheck follows throughout. That code runs under memcheck
# (JSIMD_FORCENONE=1), after a check outside it that the file is the one the
# SIMD code gives.
check 0 "pictures-bmp-best" "$pictures" --palette best --fit pad "$first" "$scratch/best-bmp.pcp"
"$pictures" --palette best samples/coffee.jpg "$scratch/coffee-simd.pcp"
JSIMD_FORCENONE=1 "$pictures" --palette best samples/coffee.jpg "$scratch/coffee-plain.pcp"
if ! cmp -s "$scratch/coffee-simd.pcp" "$scratch/coffee-plain.pcp"; then
    echo "FAILED: libjpeg-turbo's plain code and its SIMD code give the best method different pictures"
    failures=$((failures + 1))
fi
JSIMD_FORCENONE=1 check 0 "pictures-jpeg-best" "$pictures" --palette best samples/coffee.jpg "$scratch/coffee-best.pcp"
check 0 "view-png" "$viewer" "$picture" "$scratch/view.png"
check 0 "pictures-png" "$pictures" --palette reference "$scratch/view.png" "$scratch/view-png.pcp"
mkdir -p "$scratch/folder"
check 0 "pictures-folder" "$pictures" -q -j 2 --palette reference -o "$scratch/folder" samples/coffee.jpg \
    "$scratch/view.png" "$first"
CHECK_INPUT=samples/coffee.jpg check 0 "pictures-stdin" "$pictures" --palette reference - "$scratch/stdin.pcp"
head -c 3000 samples/coffee.jpg > "$scratch/cut.jpg"
check 1 "pictures-cut-jpeg" "$pictures" --palette reference "$scratch/cut.jpg" "$scratch/cut-jpeg.pcp"
head -c 2000 "$scratch/view.png" > "$scratch/cut.png"
check 1 "pictures-cut-png" "$pictures" --palette reference "$scratch/cut.png" "$scratch/cut-png.pcp"
check 2 "pictures-wrong-arguments" "$pictures" --bogus

echo "$runs runs under memcheck, $failures failed"
[ "$failures" -eq 0 ]
