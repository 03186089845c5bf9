#!/bin/sh
# Installs, from the system's packages (Debian or Ubuntu), what this project
# needs and the machine lacks; names every package before installing it and
# asks for sudo only when not run as root.
#
#   tools/install-prerequisites.sh build   cmake, g++, make, pkg-config and the decoder
#                                          libraries (libpng, libjpeg-turbo, libwebp,
#                                          giflib, libtiff, libheif): the three programs;
#                                          gdk-pixbuf's development files: the desktop's
#                                          loader; dpkg-dev and file: their Debian packages;
#                                          Python's venv, setuptools, wheel and numpy: the
#                                          Python package (pip install ./python)
#   tools/install-prerequisites.sh test    and GoogleTest, Netpbm, ImageMagick, cwebp,
#                                          libjpeg's tools, tiffcp, heif-enc, acl, attr,
#                                          strace, tmux, gdk-pixbuf's thumbnailer and the
#                                          MIME database's tools, pytest, Pillow, Dask's
#                                          distributed and fsspec: every test
#   tools/install-prerequisites.sh ci      and what CI runs besides: Google Benchmark,
#                                          clang and libFuzzer, valgrind, Python, lintian,
#                                          MinGW-w64, Wine, groff, unzip and the GoogleTest
#                                          sources
#   tools/install-prerequisites.sh bench   the programs, Google Benchmark and the peers
#                                          that bench/ compares with: Netpbm, ImageMagick,
#                                          pngquant; numpy for the quality measures and
#                                          the photographs they are taken on; an X
#                                          server without a screen, GNOME's image
#                                          viewer and xwd for the desktop's screenshot
#   tools/install-prerequisites.sh web     the programs, and the web page's: Emscripten
#                                          with node's acorn module; for its tests
#                                          Chromium, ChromeDriver, Python's Selenium and
#                                          ImageMagick (ci includes all of this)
set -eu

level=${1:-build}
case $level in
    build | test | ci | bench | web) ;;
    *)
        echo "usage: $0 build|test|ci|bench|web" >&2
        exit 2
        ;;
esac

missing=""
need_command() { command -v "$1" > /dev/null 2>&1 || missing="$missing $2"; }
need_file() { [ -e "$1" ] || missing="$missing $2"; }
# Headers that live under a folder named for the machine are found by
# pkg-config (counted missing while pkg-config itself is).
need_module() { pkg-config --exists "$1" 2> /dev/null || missing="$missing $2"; }

need_command cmake cmake
need_command g++ g++
need_command make make
# pcpconvert's decoders, found through pkg-config and CMake.
need_command pkg-config pkg-config
need_file /usr/include/png.h libpng-dev
need_file /usr/include/jpeglib.h libjpeg-dev
need_file /usr/include/webp/demux.h libwebp-dev
need_file /usr/include/gif_lib.h libgif-dev
need_module libtiff-4 libtiff-dev
need_module libheif libheif-dev
# The desktop's gdk-pixbuf loader (desktop/).
need_file /usr/include/gdk-pixbuf-2.0/gdk-pixbuf/gdk-pixbuf-io.h libgdk-pixbuf-2.0-dev
# The Debian packages (cmake --workflow --preset deb): CPack finds the
# binaries with file and their dependencies with dpkg-shlibdeps.
need_command dpkg-shlibdeps dpkg-dev
need_command file file
# The Python package, for Debian's own interpreter: README's venv and pip
# install (ensurepip's wheels come with python3-venv), the build's
# setuptools and wheel, and numpy, which the package needs.
need_command /usr/bin/python3 python3
dist=/usr/lib/python3/dist-packages
need_file "$(ls /usr/lib/python3.*/ensurepip/__init__.py 2> /dev/null | head -1 || true)" python3-venv
need_file $dist/setuptools/__init__.py python3-setuptools
need_file $dist/wheel/__init__.py python3-wheel
need_file $dist/numpy/__init__.py python3-numpy
if [ "$level" = test ] || [ "$level" = ci ]; then
    need_file /usr/include/gtest/gtest.h libgtest-dev
    # The output writer's tests: access lists and attributes that a
    # replacement keeps, and a program stopped at each system call.
    need_command setfacl acl
    need_command setfattr attr
    need_command strace strace
    # The viewer's preview, seen in terminals of several sizes.
    need_command tmux tmux
    # The loader's tests: a MIME database of their own, and the thumbnail
    # that the thumbnailer entry's command makes.
    need_command update-mime-database shared-mime-info
    need_command gdk-pixbuf-thumbnailer libgdk-pixbuf2.0-bin
    # The Python package's tests: pytest, the Pillow plugin's, and the
    # cluster engine's on a local Dask cluster, with fsspec's URLs.
    need_file $dist/pytest/__init__.py python3-pytest
    need_file $dist/PIL/Image.py python3-pil
    need_file $dist/distributed/__init__.py python3-distributed
    need_file $dist/fsspec/__init__.py python3-fsspec
fi
if [ "$level" != build ]; then
    # Peers for the PCX tests and the benchmarks. A `convert` elsewhere on
    # the PATH may not be ImageMagick's, so look for the package's own.
    need_command pcxtoppm netpbm
    need_file /usr/bin/convert imagemagick
    # Makers of the decoders' test pictures.
    need_command cwebp webp
    need_command cjpeg libjpeg-turbo-progs
    need_command tiffcp libtiff-tools
    need_command heif-enc libheif-examples
fi
if [ "$level" = ci ] || [ "$level" = bench ]; then
    need_file /usr/include/benchmark/benchmark.h libbenchmark-dev
    need_file /usr/bin/time time
fi
if [ "$level" = bench ]; then
    need_command pngquant pngquant
    need_file /usr/lib/python3/dist-packages/numpy/__init__.py python3-numpy
    # The check set of bench/quality_compare.sh --check-set: photographs
    # that were not used while tuning.
    need_file /usr/lib/python3/dist-packages/skimage/__init__.py python3-skimage
    # Photographs for bench/quality_compare.sh, and a font for the labels
    # of its side-by-side picture.
    need_file /usr/share/backgrounds/mate/nature/Aqua.jpg mate-backgrounds
    need_file /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf fonts-dejavu-core
    # docs/desktop.md's screenshot (desktop/screenshot.sh).
    need_command Xvfb xvfb
    need_command eog eog
    need_command xwd x11-apps
fi
if [ "$level" = ci ]; then
    need_command clang++ clang
    need_command valgrind valgrind
    need_command python3 python3
    need_command man man-db
    # The Debian packages, checked by tests/package/run.sh.
    need_command lintian lintian
    need_command x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64
    need_command wine wine
    need_file /usr/lib/wine/wine64 wine64
    # The Windows zip: its manual pages rendered as text, and its check.
    need_command groff groff-base
    need_command unzip unzip
    need_file /usr/src/googletest/CMakeLists.txt googletest
fi

if [ "$level" = web ] || [ "$level" = ci ]; then
    # The web page (cmake --workflow --preset web): Emscripten's optimiser
    # runs on node and needs acorn, which Debian packages apart.
    need_command emcc emscripten
    need_file /usr/share/nodejs/acorn/package.json node-acorn
    # Its tests: the page in headless Chromium, driven by Selenium from
    # Debian's own Python; ImageMagick makes a test picture.
    need_command chromium chromium
    need_command chromedriver chromium-driver
    need_file /usr/lib/python3/dist-packages/selenium/__init__.py python3-selenium
    need_file /usr/bin/convert imagemagick
fi

sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
updated=no
install() {
    echo "Installing from the system's packages:$*"
    if [ "$updated" = no ]; then
        $sudo apt-get update -qq
        updated=yes
    fi
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@"
}

if [ -n "$missing" ]; then
    # shellcheck disable=SC2086  # one word per package
    install $missing
fi
# libFuzzer's runtime is a package that clang only recommends.
if [ "$level" = ci ] && [ ! -e "$(clang++ --print-runtime-dir)/libclang_rt.fuzzer-x86_64.a" ]; then
    install libclang-rt-dev
    missing="$missing libclang-rt-dev"
fi
[ -n "$missing" ] || echo "Nothing to install: everything for '$level' is here."
