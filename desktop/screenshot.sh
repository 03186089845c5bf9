#!/usr/bin/env bash
# Makes docs/desktop.md's screenshot: GNOME's image viewer showing a sample
# through the built loader, on an X server without a screen.
#   desktop/screenshot.sh [BUILD_DIR] [OUT.png]   (default: build, docs/desktop-viewer.png)
# Needs Xvfb, eog, xwd and ImageMagick (tools/install-prerequisites.sh bench).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
out=${2:-docs/desktop-viewer.png}
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# The loader and the MIME type as an installation would give them.
"$(pkg-config --variable=gdk_pixbuf_query_loaders gdk-pixbuf-2.0)" "$build/libpixbufloader-pcp.so" \
    > "$work/loaders.cache"
mkdir -p "$work/share/mime/packages" "$work/home" "$work/config"
cp desktop/pair-coded-picture.xml "$work/share/mime/packages/"
update-mime-database "$work/share/mime" 2> /dev/null
cp samples/coffee.bmp "$work/coffee.bmp"
"$build/bmp2pcp" "$work/coffee.bmp" "$work/coffee.pcp"

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 640x420x24 -nolisten tcp > /dev/null 2>&1 &
pids+=($!)
sleep 1
DISPLAY=$display GDK_PIXBUF_MODULE_FILE=$work/loaders.cache XDG_DATA_DIRS=$work/share:/usr/share \
    XDG_DATA_HOME=$work/home XDG_CONFIG_HOME=$work/config GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 \
    dbus-run-session -- eog --new-instance --fullscreen "$work/coffee.pcp" > "$work/eog.log" 2>&1 &
pids+=($!)
sleep 6
xwd -root -display "$display" -silent > "$work/screen.xwd"
/usr/bin/convert "$work/screen.xwd" -strip "$out"
echo "wrote $out"
