#!/usr/bin/env bash
# What an installed copy offers, checked from outside the source tree:
#   tests/package/run.sh [BUILD_DIR]     (default: build, configured and built)
#
# - `cmake --install` into a scratch prefix: programs, headers, library,
#   CMake package, pkg-config file, manual pages; nothing in it names the
#   source or the build tree;
# - every installed header compiles when included alone;
# - the consumer example builds against the prefix through find_package and
#   through pkg-config, runs, and prints what the library gives;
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
for file in bin/bmp2pcp bin/pcpview bin/pcpconvert lib/libpcpcore.a lib/pkgconfig/pcpcore.pc \
            lib/cmake/PairCodedPicture/PairCodedPictureConfig.cmake \
            lib/cmake/PairCodedPicture/PairCodedPictureConfigVersion.cmake \
            include/pcp/paircode/picture_decoder.h share/man/man1/bmp2pcp.1 share/man/man1/pcpview.1 \
            share/man/man1/pcpconvert.1; do
    [ -f "$prefix/$file" ] || { echo "missing from the installation: $file" >&2; exit 1; }
done
if grep -r -l -a -e "$root" -e "$build" "$prefix"; then
    echo "the installation above names the source or build tree" >&2
    exit 1
fi

step "each installed header compiles on its own"
(cd "$prefix/include" && find pcp -name '*.h' | sort) | while read -r header; do
    printf '#include <%s>\n' "$header" | c++ -std=c++20 -fsyntax-only -Wall -Wextra -I"$prefix/include" -x c++ - \
        || { echo "$header does not compile on its own" >&2; exit 1; }
done
echo "ok"

expected="$work/expected.txt"
printf '%s\n' "file size: $(stat -c %s tests/data/coffee.pcp) bytes" "palette size: 64 colours" \
    "first pixel: red 25, green 17, blue 9" > "$expected"

step "consumer example through find_package"
cmake -S examples/consumer -B "$work/consumer" -DCMAKE_PREFIX_PATH="$prefix" > /dev/null
cmake --build "$work/consumer" > /dev/null
"$work/consumer/pcp_consumer" samples/coffee.bmp | tee "$work/cmake.txt"
diff "$expected" "$work/cmake.txt"

step "consumer example through pkg-config"
read -r -a flags <<< "$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs pcpcore)"
c++ -std=c++20 examples/consumer/main.cpp "${flags[@]}" -o "$work/pkg-consumer"
"$work/pkg-consumer" samples/coffee.bmp | tee "$work/pkg.txt"
diff "$expected" "$work/pkg.txt"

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
