#!/bin/sh
# Runs a Windows program under Wine: wine-run.sh PREFIX PROGRAM [ARGUMENTS...]
#
# PREFIX is the Wine prefix (the directory with the Windows drive C:), made on
# first use. Works headless: no X display is needed, Wine's own messages are
# kept quiet and no dialog offers to install Mono or Gecko. The program's
# standard streams and exit status are passed through unchanged.
set -eu

if [ $# -lt 2 ]; then
    echo "usage: $0 PREFIX PROGRAM [ARGUMENTS...]" >&2
    exit 2
fi
# Wine takes only an absolute prefix.
case $1 in
    /*) WINEPREFIX=$1 ;;
    *) WINEPREFIX=$PWD/$1 ;;
esac
shift

WINEDEBUG=-all
WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
unset DISPLAY WAYLAND_DISPLAY

# Debian's `wine` picks the 64-bit loader when the 32-bit one is missing.
wine=
for candidate in wine wine64 /usr/lib/wine/wine64; do
    if command -v "$candidate" > /dev/null 2>&1; then
        wine=$(command -v "$candidate")
        break
    fi
done
if [ -z "$wine" ]; then
    echo "$0: Wine is not installed (Debian packages wine and wine64)" >&2
    exit 127
fi

# Tests run in parallel: only one of them creates the prefix, the others
# wait for it.
if [ ! -e "$WINEPREFIX/.pcp-ready" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        flock 9
        if [ ! -e "$WINEPREFIX/.pcp-ready" ]; then
            "$wine" wineboot --init > /dev/null 2>&1
            touch "$WINEPREFIX/.pcp-ready"
        fi
    ) 9> "$WINEPREFIX.lock"
fi

exec "$wine" "$@"
