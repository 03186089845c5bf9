#!/usr/bin/env bash
# What an installed copy offers, checked from outside the source tree:
#   tests/package/run.sh [BUILD_DIR]     (default: build, configured and built)
#
# - `cmake --install` into a scratch prefix: programs, headers, library,
#   CMake package, pkg-config file, manual pages; nothing in it names the
#   source or the build tree;
# - headers only under include/paircoded/; each compiles when included alone,
#   as C++17 and C++20, and the C header as C99, warnings as errors;
# - both examples (C++ and C) and README's library example build against the
#   prefix through find_package and through pkg-config and run; the files they
#   encode from memory equal bmp2pcp's for the same pixels;
# - both manual pages render without a warning;
# - `cpack -G DEB` makes the Debian package; its contents are listed and the
#   programs run out of the unpacked package on the bundled sample.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

step() { printf '\n== %s\n' "$*"; }

step "install into $prefix"
cmake --install "$build" --prefix "$prefix" > /dev/null
(cd "$prefix" && find . -type f | sort)
for file in bin/bmp2pcp bin/pcpview bin/pcpconvert lib/libpcpcore.a lib/pkgconfig/pcpcore.pc lib/libpaircoded.so.2 \
            lib/pkgconfig/paircoded.pc \
            lib/cmake/PairCodedPicture/PairCodedPictureConfig.cmake \
            lib/cmake/PairCodedPicture/PairCodedPictureConfigVersion.cmake \
            include/paircoded/paircoded.hpp include/paircoded/paircoded.h \
            share/man/man1/bmp2pcp.1 share/man/man1/pcpview.1 share/man/man1/pcpconvert.1; do
    [ -f "$prefix/$file" ] || { echo "missing from the installation: $file" >&2; exit 1; }
done
if grep -r -l -a -e "$root" -e "$build" "$prefix"; then
    echo "the installation above names the source or build tree" >&2
    exit 1
fi

step "each installed header compiles on its own"
if [ -n "$(cd "$prefix/include" && find . -type f ! -path './paircoded/*')" ]; then
    echo "headers installed outside include/paircoded/" >&2
    exit 1
fi
(cd "$prefix/include" && find paircoded -name '*.h*' | sort) | while read -r header; do
    for std in c++17 c++20; do
        printf '#include <%s>\n' "$header" |
            c++ -std=$std -fsyntax-only -Wall -Wextra -Wpedantic -Werror -I"$prefix/include" -x c++ - \
            || { echo "$header does not compile on its own as $std" >&2; exit 1; }
    done
done
printf '#include <paircoded/paircoded.h>\n' |
    cc -std=c99 -fsyntax-only -Wall -Wextra -Wpedantic -Werror -I"$prefix/include" -x c - \
    || { echo "paircoded.h does not compile as C99" >&2; exit 1; }
echo "ok"

# The examples encode this ramp from memory; as a BMP, bmp2pcp gives the
# bytes they must write.
python3 - "$work/ramp.bmp" <<'PYTHON'
import struct, sys
width, height = 160, 120
padding = (4 - width * 3 % 4) % 4
rows = bytearray()
for y in reversed(range(height)):
    for x in range(width):
        rows += bytes(((x + y) % 256, y * 255 // (height - 1), x * 255 // (width - 1)))
    rows += bytes(padding)
header = b"BM" + struct.pack("<IHHI", 54 + len(rows), 0, 0, 54)
header += struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 0, 0, 0, 0)
open(sys.argv[1], "wb").write(header + rows)
PYTHON
"$prefix/bin/bmp2pcp" "$work/ramp.bmp" "$work/ramp-bmp2pcp.pcp"

# Runs one build of an example: its output (the program's name aside) and
# the file it writes must be the expected ones.
check_example() {
    local program=$1 name=$2
    "$program" "$work/$name.pcp" | sed "s|$work/$name.pcp|OUT|" > "$work/$name.txt"
    diff "$work/expected-example.txt" "$work/$name.txt"
    cmp "$work/$name.pcp" "$work/ramp-bmp2pcp.pcp"
    echo "$name: as expected, and the bytes bmp2pcp writes"
}
printf '%s\n' "OUT: $(stat -c %s "$work/ramp-bmp2pcp.pcp") bytes, 100 x 50 pixels" \
    "pixel (0, 0): red 0, green 0, blue 0" "pixel (50, 25): red 140, green 107, blue 140" \
    "pixel (99, 49): red 173, green 173, blue 190" > "$work/expected-example.txt"

step "examples through find_package"
for language in cpp c; do
    cmake -S "examples/$language" -B "$work/example-$language" -DCMAKE_PREFIX_PATH="$prefix" > /dev/null
    cmake --build "$work/example-$language" > /dev/null
    check_example "$work/example-$language/pcp_example_$language" "cmake-$language"
done

step "examples through pkg-config"
read -r -a flags <<< "$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs pcpcore)"
for std in c++17 c++20; do
    c++ -std=$std -Wall -Wextra -Werror examples/cpp/main.cpp "${flags[@]}" -o "$work/pkg-cpp-$std"
    check_example "$work/pkg-cpp-$std" "pkg-cpp-$std"
done
cc -std=c99 -Wall -Wextra -Wpedantic -Werror examples/c/main.c "${flags[@]}" -o "$work/pkg-c"
check_example "$work/pkg-c" pkg-c

step "examples against the shared library"
read -r -a shared <<< "$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs paircoded)"
cc -std=c99 -Wall -Wextra -Werror examples/c/main.c "${shared[@]}" -Wl,-rpath,"$prefix/lib" -o "$work/shared-c"
check_example "$work/shared-c" shared-c
c++ -std=c++17 -Wall -Wextra -Werror examples/cpp/main.cpp "${shared[@]}" -Wl,-rpath,"$prefix/lib" \
    -o "$work/shared-cpp"
check_example "$work/shared-cpp" shared-cpp
# Exported: the front door, nothing of the library's insides.
exported=$(nm -D --defined-only "$prefix/lib/libpaircoded.so.2" | awk '$2 == "T" { print $3 }' | c++filt)
if grep -v -e '^pcp_' -e '^pcp::' <<< "$exported"; then
    echo "the shared library exports more than its front door (above)" >&2
    exit 1
fi

step "the C interface from another language: Python's ctypes"
python3 - "$prefix/lib/libpaircoded.so.2" "$work/ramp.bmp" "$work/ramp-bmp2pcp.pcp" <<'PYTHON'
import ctypes, sys
library = ctypes.CDLL(sys.argv[1])
bmp = open(sys.argv[2], "rb").read()
expected = open(sys.argv[3], "rb").read()

class Error(ctypes.Structure):
    _fields_ = [("code", ctypes.c_int), ("offset", ctypes.c_size_t), ("message", ctypes.c_char * 200)]

library.pcp_version.restype = ctypes.c_char_p
out = ctypes.create_string_buffer(5700)
size = ctypes.c_size_t()
error = Error()
code = library.pcp_encode_bmp(bmp, ctypes.c_size_t(len(bmp)), 0, out, ctypes.byref(size), ctypes.byref(error))
assert code == 0, error.message
assert out.raw[:size.value] == expected, "pcp_encode_bmp differs from bmp2pcp"
rgb = ctypes.create_string_buffer(100 * 50 * 3)
assert library.pcp_decode(out, size, rgb, ctypes.byref(error)) == 0, error.message
code = library.pcp_decode(b"\0" * 10, ctypes.c_size_t(10), rgb, ctypes.byref(error))
assert code == 2 and error.code == 2 and error.message, (code, error.message)
print("ctypes: version %s, %d bytes as bmp2pcp writes them; a damaged file: %s"
      % (library.pcp_version().decode(), size.value, error.message.decode()))
PYTHON

step "README's library example, as it stands"
# The first C++ block of README's section "The library".
awk '/^## The library/ { section = 1; next } /^## / { section = 0 }
     section && /^```cpp$/ && !done { block = 1; next }
     block && /^```$/ { block = 0; done = 1; next }
     block { print }' README.md > "$work/readme.cpp"
[ -s "$work/readme.cpp" ] || { echo "README has no C++ example under 'The library'" >&2; exit 1; }
c++ -std=c++17 -Wall -Wextra -Werror "$work/readme.cpp" "${flags[@]}" -o "$work/readme-example"
(cd "$work" && ./readme-example "$root/samples/coffee.bmp" readme.pcp > readme.txt)
cmp "$work/readme.pcp" tests/data/coffee.pcp
cmp "$work/readme.txt" tests/data/coffee.preview.txt
echo "README's example builds and runs"

step "manual pages render without warnings"
for page in bmp2pcp pcpview pcpconvert; do
    warnings=$( { groff -ww -man -Tutf8 -z "$prefix/share/man/man1/$page.1"; \
                  man --warnings -l "$prefix/share/man/man1/$page.1" > /dev/null; } 2>&1 )
    [ -z "$warnings" ] || { echo "$page.1: $warnings" >&2; exit 1; }
    echo "$page.1: no warnings"
done

step "Debian package"
(cd "$build" && cpack -G DEB > "$work/cpack.log") || { cat "$work/cpack.log" >&2; exit 1; }
deb=$(ls "$build"/bmp2pcp_*.deb)
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'
dpkg-deb --contents "$deb"
dpkg-deb -x "$deb" "$work/unpacked"
"$work/unpacked/usr/bin/bmp2pcp" samples/coffee.bmp "$work/coffee.pcp"
cmp "$work/coffee.pcp" tests/data/coffee.pcp
"$work/unpacked/usr/bin/pcpview" --info "$work/coffee.pcp" | cmp - tests/data/coffee.info.txt
"$work/unpacked/usr/bin/pcpview" "$work/coffee.pcp" "$work/coffee.bmp"
cmp "$work/coffee.bmp" tests/data/coffee.view.bmp
# pcpconvert uses the system's decoder libraries: the package names them.
dpkg-deb --field "$deb" Depends | tee "$work/depends.txt"
for library in libpng16-16 libjpeg62-turbo libwebp7 libwebpdemux2 libgif7; do
    grep -q "$library" "$work/depends.txt" || { echo "the package does not depend on $library" >&2; exit 1; }
done
"$work/unpacked/usr/bin/pcpconvert" --palette reference samples/coffee.jpg "$work/coffee-jpeg.pcp"
"$build/pcpconvert" --palette reference samples/coffee.jpg "$work/coffee-jpeg-built.pcp"
cmp "$work/coffee-jpeg.pcp" "$work/coffee-jpeg-built.pcp"
echo "the packaged programs convert and show the sample as recorded"
