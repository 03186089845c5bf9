#!/usr/bin/env bash
# What an installed copy offers, checked from outside the source tree:
#   tests/package/run.sh [BUILD_DIR]     (default: build, configured and built)
#
# - `cmake --install` into a scratch prefix: programs, headers, library,
#   CMake package, pkg-config file, manual pages, README and the library's
#   document, whose links lead nowhere that is not installed; nothing in it
#   names the source or the build tree;
# - headers only under include/paircoded/; each compiles when included alone,
#   as C++17 and C++20, and the C header as C99, warnings as errors;
# - both examples (C++ and C) and README's library example build against the
#   prefix through find_package (the static and the shared target) and
#   through pkg-config and run; the files they encode from memory equal
#   bmp2pcp's for the same pixels; docs/library.md shows README's example;
# - the manual pages, installed gzipped, render without a warning;
# - README's install and uninstall, typed as README gives them in a fresh
#   clone (tests/package/readme-install.sh): the install completes and
#   lists every file, the uninstall recipe removes every one;
# - the Debian packages (`cmake --workflow --preset deb`, in build-deb/):
#   lintian --pedantic finds nothing in them, not even a note; each holds
#   what its part of the split promises, with a well-formed description;
#   installed with dpkg on this machine (as root, or through sudo) the
#   programs on the PATH convert and show the bundled samples, their manual
#   pages open, and the examples build against the system's copy through
#   pkg-config and CMake alone; gdk-pixbuf's cache and the MIME database
#   know the loader's package through their triggers, and its thumbnailer
#   entry makes a thumbnail; purged, they leave no file behind, nor the
#   loader in gdk-pixbuf's cache;
# - the Python package three ways: from the prefix (PYTHONPATH, the prefix's
#   own library found without LD_LIBRARY_PATH, also once the prefix is
#   moved), README's pip install in a fresh clone (tests/package/
#   python-install.sh), and the Debian package python3-paircoded on the
#   system's Python; each encodes the examples' pixels to bmp2pcp's bytes.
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
            lib/pkgconfig/paircoded.pc lib/libpcpcodecs.a lib/pkgconfig/pcpcodecs.pc \
            lib/cmake/PairCodedPicture/PairCodedPictureConfig.cmake \
            lib/cmake/PairCodedPicture/PairCodedPictureConfigVersion.cmake \
            include/paircoded/paircoded.hpp include/paircoded/paircoded.h \
            share/man/man1/bmp2pcp.1.gz share/man/man1/pcpview.1.gz share/man/man1/pcpconvert.1.gz \
            share/doc/bmp2pcp/README.md share/doc/libpaircoded-dev/library.md \
            share/bash-completion/completions/pcpconvert share/zsh/site-functions/_pcpview \
            share/fish/vendor_completions.d/bmp2pcp.fish share/mime/packages/pair-coded-picture.xml \
            share/thumbnailers/pair-coded-picture.thumbnailer \
            lib/python3.*/site-packages/paircoded/__init__.py lib/python3.*/site-packages/paircoded/_installed.py \
            "$(pkg-config --variable=gdk_pixbuf_moduledir gdk-pixbuf-2.0 | sed 's|^/usr/||')/libpixbufloader-pcp.so"; do
    # shellcheck disable=SC2086  # a pattern for the Python version
    [ -f "$(echo $prefix/$file)" ] || { echo "missing from the installation: $file" >&2; exit 1; }
done
if grep -r -l -a -e "$root" -e "$build" "$prefix"; then
    echo "the installation above names the source or build tree" >&2
    exit 1
fi

step "the installed documents link to their own headings and to other sites alone"
for document in share/doc/bmp2pcp/README.md share/doc/libpaircoded-dev/library.md; do
    # Links in the prose, not in the fenced blocks.
    links=$(awk '/^[ \t]*(```|~~~)/ { block = !block; next } !block' "$prefix/$document" |
            grep -o -E '\]\([^) ]*\)' | grep -v -E '^\]\((https?://|#)' || true)
    [ -z "$links" ] || { echo "$document links to what is not installed: $links" >&2; exit 1; }
    echo "$document: $(grep -c '' "$prefix/$document") lines, no link into the source tree"
done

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
    # The shared library's target: the program loads the prefix's library.
    cmake -S "examples/$language" -B "$work/example-shared-$language" -DCMAKE_PREFIX_PATH="$prefix" \
          -DPCP_EXAMPLE_LIBRARY=PairCodedPicture::paircoded > /dev/null
    cmake --build "$work/example-shared-$language" > /dev/null
    program=$work/example-shared-$language/pcp_example_$language
    [ "$(ldd "$program" | awk '$1 == "libpaircoded.so.2" { print $3 }')" = "$prefix/lib/libpaircoded.so.2" ] ||
        { ldd "$program"; echo "the example built on PairCodedPicture::paircoded does not load the prefix's library" >&2; exit 1; }
    check_example "$program" "cmake-shared-$language"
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

step "pictures of every format: the shared library, and pcpcodecs linked statically"
# A program of the any-format entries, built three ways, converts the JPEG
# sample to the very bytes pcpconvert writes.
cat > "$work/any-format.c" <<'C'
#include <paircoded/paircoded.h>
#include <stdio.h>

int main(int argc, char **argv) {
    pcp_encode_options options;
    unsigned char out[PCP_MAX_FILE_SIZE];
    size_t size = 0;
    pcp_error error;
    FILE *file;
    if (argc != 3) {
        return 2;
    }
    pcp_encode_options_init(&options);
    if (pcp_encode_picture_file(argv[1], &options, 0, out, &size, &error) != PCP_OK) {
        fprintf(stderr, "%s\n", error.message);
        return 1;
    }
    file = fopen(argv[2], "wb");
    return file != NULL && fwrite(out, 1, size, file) == size && fclose(file) == 0 ? 0 : 1;
}
C
cat > "$work/any-format-cmake.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(AnyFormat LANGUAGES C CXX)
find_package(PairCodedPicture 2.0 CONFIG REQUIRED COMPONENTS pcpcodecs)
add_executable(any-format any-format.c)
target_link_libraries(any-format PRIVATE PairCodedPicture::pcpcodecs)
CMAKE
mkdir -p "$work/any-format-project"
cp "$work/any-format.c" "$work/any-format-project/"
cp "$work/any-format-cmake.txt" "$work/any-format-project/CMakeLists.txt"
cmake -S "$work/any-format-project" -B "$work/any-format-build" -DCMAKE_PREFIX_PATH="$prefix" > /dev/null
cmake --build "$work/any-format-build" > /dev/null
read -r -a codecs <<< "$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs pcpcodecs)"
cc -std=c99 -Wall -Wextra -Wpedantic -Werror "$work/any-format.c" "${codecs[@]}" -o "$work/any-format-static"
cc -std=c99 -Wall -Wextra -Wpedantic -Werror "$work/any-format.c" "${shared[@]}" -Wl,-rpath,"$prefix/lib" \
    -o "$work/any-format-shared"
"$prefix/bin/pcpconvert" "$root/samples/coffee.jpg" "$work/coffee-pcpconvert.pcp"
for program in any-format-build/any-format any-format-static any-format-shared; do
    "$work/$program" "$root/samples/coffee.jpg" "$work/coffee-entry.pcp"
    cmp "$work/coffee-entry.pcp" "$work/coffee-pcpconvert.pcp"
done
if ldd "$work/any-format-static" | grep -F libpaircoded; then
    echo "the statically linked program loads the shared library" >&2
    exit 1
fi
echo "the JPEG sample: pcpconvert's bytes through CMake's pcpcodecs, pkg-config's pcpcodecs and the shared library"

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

# Runs Python ($1, then its arguments) in an environment of its own, no
# library path given: the ramp's pixels from memory must encode to
# bmp2pcp's bytes, and the library loaded must be the one named by the
# pattern $PYTHON_LIBRARY.
check_python() {
    local python=$1
    shift
    (cd "$work" && env -u LD_LIBRARY_PATH -u PAIRCODED_LIBRARY PYTHONDONTWRITEBYTECODE=1 "$@" "$python" - \
        "$work/ramp-bmp2pcp.pcp" "$PYTHON_LIBRARY" <<'PYTHON'
import fnmatch, sys
import numpy, paircoded
expected, library = open(sys.argv[1], "rb").read(), sys.argv[2]
y, x = numpy.mgrid[0:120, 0:160]
ramp = numpy.stack([x * 255 // 159, y * 255 // 119, (x + y) % 256], axis=2).astype(numpy.uint8)
data = paircoded.encode(ramp, palette="reference", fit="stretch")
assert data == expected, "the package's bytes differ from bmp2pcp's"
assert paircoded.decode(data)[25, 50].tolist() == [140, 107, 140]
loaded = [line.split()[-1] for line in open("/proc/self/maps") if "libpaircoded.so" in line][0]
assert fnmatch.fnmatch(loaded, library), f"loaded {loaded}, not {library}"
print(f"paircoded {paircoded.__version__} from {paircoded.__file__}, library {loaded}: bmp2pcp's bytes")
PYTHON
    )
}

step "the Python package from the prefix: PYTHONPATH alone"
python_dir=$(cd "$prefix" && echo lib/python3.*/site-packages)
PYTHON_LIBRARY="$prefix/lib/libpaircoded.so.2*" check_python /usr/bin/python3 PYTHONPATH="$prefix/$python_dir"
mv "$prefix" "$work/moved"
PYTHON_LIBRARY="$work/moved/lib/libpaircoded.so.2*" check_python /usr/bin/python3 PYTHONPATH="$work/moved/$python_dir"
mv "$work/moved" "$prefix"

step "the Python package: README's pip install in a fresh clone"
tests/package/python-install.sh "$build"

step "README's library example, as it stands"
# The first C++ block of README's section "The library".
awk '/^## The library/ { section = 1; next } /^## / { section = 0 }
     section && /^```cpp$/ && !done { block = 1; next }
     block && /^```$/ { block = 0; done = 1; next }
     block { print }' README.md > "$work/readme.cpp"
[ -s "$work/readme.cpp" ] || { echo "README has no C++ example under 'The library'" >&2; exit 1; }
# docs/library.md shows the same program, under "Building against it".
awk '/^## Building against it/ { section = 1; next } /^## / { section = 0 }
     section && /^```cpp$/ && !done { block = 1; next }
     block && /^```$/ { block = 0; done = 1; next }
     block { print }' docs/library.md | cmp - "$work/readme.cpp" ||
    { echo "docs/library.md's program is not README's" >&2; exit 1; }
c++ -std=c++17 -Wall -Wextra -Werror "$work/readme.cpp" "${flags[@]}" -o "$work/readme-example"
(cd "$work" && ./readme-example "$root/samples/coffee.bmp" readme.pcp > readme.txt)
cmp "$work/readme.pcp" tests/data/coffee.pcp
cmp "$work/readme.txt" tests/data/coffee.preview.txt
echo "README's example builds and runs"

step "manual pages render without warnings"
for page in bmp2pcp pcpview pcpconvert; do
    warnings=$( { zcat "$prefix/share/man/man1/$page.1.gz" | groff -ww -man -Tutf8 -z; \
                  man --warnings -l "$prefix/share/man/man1/$page.1.gz" > /dev/null; } 2>&1 )
    [ -z "$warnings" ] || { echo "$page.1: $warnings" >&2; exit 1; }
    echo "$page.1: no warnings"
done

step "README's install and uninstall, from a fresh clone"
tests/package/readme-install.sh

step "Debian packages: built by the preset deb"
rm -f build-deb/*.deb
cmake --workflow --preset deb > "$work/deb.log" 2>&1 || { cat "$work/deb.log" >&2; exit 1; }
version=$(sed -n 's/^#define PCP_VERSION_STRING "\(.*\)"$/\1/p' include/paircoded/paircoded.h)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
libdir=/usr/lib/$multiarch
packages=(bmp2pcp libpaircoded2 libpaircoded-dev paircoded-pixbuf-loader python3-paircoded)
loaders=$(pkg-config --variable=gdk_pixbuf_moduledir gdk-pixbuf-2.0)
debs=()
for package in "${packages[@]}"; do
    file=$(ls build-deb/"${package}_${version}"_*.deb 2> /dev/null) ||
        { echo "cpack made no package $package of version $version" >&2; exit 1; }
    debs+=("$file")
done
ls -l "${debs[@]}"

step "Debian packages: lintian --pedantic"
# Nothing at all, not even a note: each fault found so far had a tag.
status=0
lintian --pedantic --display-info --fail-on error,warning,info,pedantic "${debs[@]}" > "$work/lintian.txt" 2>&1 ||
    status=$?
cat "$work/lintian.txt"
if [ "$status" -ne 0 ] || grep -q '^[EWIP]: ' "$work/lintian.txt"; then
    echo "lintian found the above in the packages (status $status)" >&2
    exit 1
fi
echo "lintian: no tag in ${packages[*]}"

step "Debian packages: fields and contents"
# What each package holds, and nothing of another's part of the split.
declare -A required=(
    [bmp2pcp]="/usr/bin/bmp2pcp /usr/bin/pcpview /usr/bin/pcpconvert /usr/share/man/man1/bmp2pcp.1.gz
               /usr/share/man/man1/pcpview.1.gz /usr/share/man/man1/pcpconvert.1.gz
               /usr/share/bash-completion/completions/pcpconvert /usr/share/zsh/vendor-completions/_pcpconvert
               /usr/share/fish/vendor_completions.d/pcpconvert.fish /usr/share/doc/bmp2pcp/README.md"
    [libpaircoded2]="$libdir/libpaircoded.so.2"
    [libpaircoded-dev]="/usr/include/paircoded/paircoded.h /usr/include/paircoded/paircoded.hpp $libdir/libpaircoded.so
                        $libdir/libpcpcore.a $libdir/libpcpcodecs.a $libdir/pkgconfig/pcpcore.pc
                        $libdir/pkgconfig/pcpcodecs.pc $libdir/pkgconfig/paircoded.pc
                        $libdir/cmake/PairCodedPicture/PairCodedPictureConfig.cmake
                        /usr/share/doc/libpaircoded-dev/library.md"
    [paircoded-pixbuf-loader]="$loaders/libpixbufloader-pcp.so /usr/share/mime/packages/pair-coded-picture.xml
                               /usr/share/thumbnailers/pair-coded-picture.thumbnailer"
    [python3-paircoded]="/usr/lib/python3/dist-packages/paircoded/__init__.py
                         /usr/lib/python3/dist-packages/paircoded/pillow.py /usr/lib/python3/dist-packages/paircoded/dask.py
                         /usr/lib/python3/dist-packages/paircoded-$version.dist-info/METADATA"
)
declare -A allowed=(
    [bmp2pcp]="^/usr/(bin/[a-z0-9]+|share/man/man1/[a-z0-9]+\.1\.gz|share/doc/bmp2pcp/.+|share/bash-completion/completions/[a-z0-9]+|share/zsh/vendor-completions/_[a-z0-9]+|share/fish/vendor_completions\.d/[a-z0-9]+\.fish)$"
    [libpaircoded2]="^($libdir/libpaircoded\.so\.2(\.[0-9.]+)?|/usr/share/doc/libpaircoded2/.+)$"
    [libpaircoded-dev]="^(/usr/include/paircoded/.+|$libdir/(libpcpcore\.a|libpcpcodecs\.a|libpaircoded\.so|pkgconfig/[a-z]+\.pc|cmake/PairCodedPicture/.+)|/usr/share/doc/libpaircoded-dev/.+)$"
    [paircoded-pixbuf-loader]="^($loaders/libpixbufloader-pcp\.so|/usr/share/(mime/packages/pair-coded-picture\.xml|thumbnailers/pair-coded-picture\.thumbnailer|doc/paircoded-pixbuf-loader/.+))$"
    [python3-paircoded]="^/usr/(lib/python3/dist-packages/(paircoded/[a-z_]+\.py|paircoded-[0-9.]+\.dist-info/METADATA)|share/doc/python3-paircoded/.+)$"
)
for index in "${!packages[@]}"; do
    package=${packages[$index]} deb=${debs[$index]}
    printf -- '-- %s\n' "$package"
    dpkg-deb --info "$deb" | sed -n '/ Package:/,$p'
    dpkg-deb --contents "$deb"
    # Files and links, not folders: what dpkg removes with the package.
    dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' > "$work/$package.files"
    for path in ${required[$package]} /usr/share/doc/$package/copyright /usr/share/doc/$package/changelog.gz; do
        grep -qxF "$path" "$work/$package.files" || { echo "$package lacks $path" >&2; exit 1; }
    done
    if grep -vE "${allowed[$package]}" "$work/$package.files"; then
        echo "$package holds the above, which belongs to none of its part of the split" >&2
        exit 1
    fi
    # A synopsis, then a body whose lines each start with one space
    # (" ." for an empty line), the synopsis not repeated in it.
    dpkg-deb --field "$deb" Description | python3 -c '
import re, sys
package = sys.argv[1]
synopsis, *body = sys.stdin.read().rstrip("\n").split("\n")
faults = []
if not synopsis.strip() or synopsis != synopsis.strip():
    faults.append(f"synopsis {synopsis!r}")
if not body or body[0] == " ." or body[-1] == " .":
    faults.append("no body, or one that starts or ends with an empty line")
faults += [f"body line {line!r}" for line in body if line != " ." and not re.match(r" [^ ]", line)]
faults += [f"synopsis repeated: {line!r}" for line in body if line.strip() == synopsis.strip()]
if faults:
    sys.exit(f"{package}: malformed description: " + "; ".join(faults))
' "$package"
    # The copyright file is in Debian's machine-readable format, with
    # the licence's text.
    dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/doc/"$package"/copyright > "$work/$package.copyright"
    head -1 "$work/$package.copyright" |
        grep -qxF 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
        { echo "$package: the copyright file is not in the machine-readable format" >&2; exit 1; }
    grep -q '^License: Expat$' "$work/$package.copyright" &&
        grep -qF ' THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR' "$work/$package.copyright" ||
        { echo "$package: the copyright file lacks the licence" >&2; exit 1; }
done
# Each depends on what it needs: the development files on the runtime of
# their very version, the library on the C and C++ runtimes, pcpconvert on
# the system's decoder libraries.
depends() { dpkg-deb --field "$1" Depends | tr ',' '\n' | sed 's/^ *//'; }
depends "${debs[2]}" | grep -qxF "libpaircoded2 (= $version)" ||
    { echo "libpaircoded-dev does not depend on libpaircoded2 (= $version)" >&2; exit 1; }
for library in libc6 libstdc++6; do
    depends "${debs[1]}" | grep -q "^$library " || { echo "libpaircoded2 does not depend on $library" >&2; exit 1; }
done
for library in libc6 libpng16-16 libjpeg62-turbo libwebp7 libwebpdemux2 libgif7; do
    depends "${debs[0]}" | grep -q "^$library " || { echo "bmp2pcp does not depend on $library" >&2; exit 1; }
done
# The loader has the library linked in: gdk-pixbuf and GLib are its needs.
for library in libc6 libgdk-pixbuf-2.0-0 libglib2.0-0; do
    depends "${debs[3]}" | grep -q "^$library " ||
        { echo "paircoded-pixbuf-loader does not depend on $library" >&2; exit 1; }
done
if depends "${debs[3]}" | grep -q '^libpaircoded'; then
    echo "paircoded-pixbuf-loader depends on the shared library it has linked in" >&2
    exit 1
fi
# The Python package: for every architecture, over the library of its very
# version, which it loads; the Python it runs on and numpy.
[ "$(dpkg-deb --field "${debs[4]}" Architecture)" = all ] ||
    { echo "python3-paircoded is not for every architecture" >&2; exit 1; }
for need in "libpaircoded2 (= $version)" "python3:any" python3-numpy; do
    depends "${debs[4]}" | grep -qxF "$need" || { echo "python3-paircoded does not depend on $need" >&2; exit 1; }
done
echo "each package holds its part, described and depending as it should"

step "Debian packages: installed with dpkg"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
# Another process may hold dpkg's lock for a while: wait for it.
dpkg_run() {
    local attempt
    for attempt in $(seq 60); do
        if $sudo dpkg "$@" > "$work/dpkg.out" 2>&1; then
            cat "$work/dpkg.out"
            return 0
        fi
        grep -q 'lock' "$work/dpkg.out" || { cat "$work/dpkg.out" >&2; return 1; }
        sleep 5
    done
    cat "$work/dpkg.out" >&2
    return 1
}
installed=no
cleanup() {
    [ "$installed" = no ] || $sudo dpkg --purge "${packages[@]}" > /dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
installed=yes
dpkg_run -i "${debs[@]}"
for package in "${packages[@]}"; do
    [ "$(dpkg-query -W -f='${Status} ${Version}' "$package")" = "install ok installed $version" ] ||
        { echo "dpkg does not show $package $version installed" >&2; exit 1; }
done
# The programs as found on the PATH, their manual pages through man.
(
    export PATH=/usr/bin:/bin
    unset MANPATH
    cd "$work"
    [ "$(command -v bmp2pcp) $(command -v pcpview) $(command -v pcpconvert)" = \
      "/usr/bin/bmp2pcp /usr/bin/pcpview /usr/bin/pcpconvert" ] || { echo "the programs are not on the PATH" >&2; exit 1; }
    bmp2pcp "$root/samples/coffee.bmp" system-coffee.pcp
    cmp system-coffee.pcp "$root/tests/data/coffee.pcp"
    pcpview --info system-coffee.pcp | cmp - "$root/tests/data/coffee.info.txt"
    pcpview system-coffee.pcp system-coffee.bmp
    cmp system-coffee.bmp "$root/tests/data/coffee.view.bmp"
    pcpconvert --palette reference "$root/samples/coffee.jpg" system-coffee-jpeg.pcp
    "$build/pcpconvert" --palette reference "$root/samples/coffee.jpg" built-coffee-jpeg.pcp
    cmp system-coffee-jpeg.pcp built-coffee-jpeg.pcp
    for page in bmp2pcp pcpview pcpconvert; do
        [ "$(man -w "$page")" = "/usr/share/man/man1/$page.1.gz" ] || { echo "man does not find $page.1.gz" >&2; exit 1; }
        warnings=$(man --warnings "$page" 2>&1 > /dev/null)
        [ -z "$warnings" ] || { echo "man $page: $warnings" >&2; exit 1; }
    done
)
echo "the programs on the PATH convert and show the samples as recorded; man finds their pages"

step "Debian packages: the desktop knows pair-coded pictures"
# gdk-pixbuf's and shared-mime-info's triggers ran: the loaders cache names
# the loader, the MIME database the type; the thumbnailer entry's command
# makes a thumbnail as a file manager would run it.
loaders_cache=$(dirname "$loaders")/loaders.cache
grep -qF "\"$loaders/libpixbufloader-pcp.so\"" "$loaders_cache" ||
    { echo "$loaders_cache does not name the loader after the install" >&2; exit 1; }
grep -qF 'image/x-pair-coded-picture:*.pcp' /usr/share/mime/globs2 ||
    { echo "the MIME database does not know *.pcp after the install" >&2; exit 1; }
(
    unset GDK_PIXBUF_MODULE_FILE XDG_DATA_DIRS XDG_DATA_HOME
    cp "$root/tests/data/coffee.pcp" "$work/system coffee.pcp"
    command=$(sed -n 's/^Exec=//p' /usr/share/thumbnailers/pair-coded-picture.thumbnailer)
    command=${command//%s/128}
    command=${command//%u/"file://${work// /%20}/system%20coffee.pcp"}
    command=${command//%o/"$work/thumbnail.png"}
    # shellcheck disable=SC2086  # the entry's words, as a file manager splits them
    $command
    file "$work/thumbnail.png" | grep -qF 'PNG image data, 128 x 64' ||
        { file "$work/thumbnail.png"; echo "the thumbnailer entry made no 128 x 64 thumbnail" >&2; exit 1; }
)
echo "loaders cache, MIME database and thumbnailer know pair-coded pictures"

step "Debian packages: the Python package on the system's Python"
# Found where Debian's Python finds its packages, loading the packaged
# library through the loader's cache; the Pillow plugin opens what
# bmp2pcp wrote.
[ -n "$(find /usr/lib/python3/dist-packages/paircoded -name '*.pyc')" ] ||
    { echo "python3-paircoded was not byte-compiled when installed" >&2; exit 1; }
PYTHON_LIBRARY="$libdir/libpaircoded.so.2*" check_python /usr/bin/python3 PATH=/usr/bin:/bin
(cd "$work" && env -u PYTHONPATH PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -c '
import paircoded.pillow, sys
from PIL import Image
assert paircoded.__file__ == "/usr/lib/python3/dist-packages/paircoded/__init__.py", paircoded.__file__
with Image.open(sys.argv[1]) as image:
    assert (image.format, image.size) == ("PCP", (100, 50))
print("the Pillow plugin opens", sys.argv[1])
' system-coffee.pcp)

step "Debian packages: the examples against the system's library, no prefix given"
for language in cpp c; do
    cmake -S "examples/$language" -B "$work/system-$language" > /dev/null
    grep -qxF "PairCodedPicture_DIR:PATH=$libdir/cmake/PairCodedPicture" "$work/system-$language/CMakeCache.txt" ||
        { echo "find_package found another PairCodedPicture than the package's" >&2; exit 1; }
    cmake --build "$work/system-$language" > /dev/null
    check_example "$work/system-$language/pcp_example_$language" "system-cmake-$language"
done
[ "$(pkg-config --variable=pcfiledir pcpcore) $(pkg-config --variable=pcfiledir paircoded)" = \
  "$libdir/pkgconfig $libdir/pkgconfig" ] || { echo "pkg-config finds other files than the packages'" >&2; exit 1; }
read -r -a flags <<< "$(pkg-config --cflags --libs pcpcore)"
c++ -std=c++17 -Wall -Wextra -Werror examples/cpp/main.cpp "${flags[@]}" -o "$work/system-pkg-cpp"
check_example "$work/system-pkg-cpp" system-pkg-cpp
cc -std=c99 -Wall -Wextra -Wpedantic -Werror examples/c/main.c "${flags[@]}" -o "$work/system-pkg-c"
check_example "$work/system-pkg-c" system-pkg-c
# The shared library, found by the loader through the cache that the
# package's ldconfig trigger rebuilt; a program built on it gets the
# runtime package as its dependency through the package's symbols file.
read -r -a shared <<< "$(pkg-config --cflags --libs paircoded)"
cc -std=c99 -Wall -Wextra -Werror examples/c/main.c "${shared[@]}" -o "$work/system-shared-c"
loaded=$(ldd "$work/system-shared-c" | awk '$1 == "libpaircoded.so.2" { print $3 }')
[ -n "$loaded" ] && [ "$(readlink -f "$loaded")" = "$(readlink -f "$libdir/libpaircoded.so.2")" ] ||
    { ldd "$work/system-shared-c"; echo "the loader does not find the packaged library" >&2; exit 1; }
check_example "$work/system-shared-c" system-shared-c
mkdir -p "$work/shlibdeps/debian/consumer/usr/bin"
printf 'Source: consumer\n\nPackage: consumer\nArchitecture: any\n' > "$work/shlibdeps/debian/control"
cp "$work/system-shared-c" "$work/shlibdeps/debian/consumer/usr/bin/consumer"
(cd "$work/shlibdeps" && dpkg-shlibdeps -O debian/consumer/usr/bin/consumer) | tee "$work/shlibdeps.txt"
grep -qF "libpaircoded2 (>= $version)" "$work/shlibdeps.txt" ||
    { echo "dpkg-shlibdeps does not name libpaircoded2 (>= $version) for a program built on it" >&2; exit 1; }

step "Debian packages: purged"
dpkg_run --purge python3-paircoded paircoded-pixbuf-loader libpaircoded-dev libpaircoded2 bmp2pcp
installed=no
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2> /dev/null || true)
    [ -z "$status" ] || [ "$status" = not-installed ] ||
        { echo "dpkg shows $package as $status after the purge" >&2; exit 1; }
    while read -r path; do
        if [ -e "$path" ] || [ -L "$path" ]; then
            echo "$path, from $package, is left after the purge" >&2
            exit 1
        fi
    done < "$work/$package.files"
done
for folder in /usr/include/paircoded "$libdir/cmake/PairCodedPicture" /usr/share/doc/bmp2pcp \
              /usr/share/doc/libpaircoded2 /usr/share/doc/libpaircoded-dev /usr/lib/python3/dist-packages/paircoded \
              "/usr/lib/python3/dist-packages/paircoded-$version.dist-info"; do
    [ ! -e "$folder" ] || { echo "$folder is left after the purge" >&2; exit 1; }
done
if grep -F libpixbufloader-pcp "$loaders_cache" || grep -F x-pair-coded-picture /usr/share/mime/globs2; then
    echo "gdk-pixbuf's cache or the MIME database still names the loader (above) after the purge" >&2
    exit 1
fi
if /sbin/ldconfig -p | grep -F libpaircoded; then
    echo "the loader's cache still names the library (above) after the purge" >&2
    exit 1
fi
echo "purged: dpkg knows none of ${packages[*]}, and none of their files is left"
