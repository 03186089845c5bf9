#!/usr/bin/env bash
# README's Python install, typed as README gives it, in a fresh clone of
# this repository's HEAD, with no package index at all (PIP_NO_INDEX), so
# that nothing can have been downloaded:
#   tests/package/python-install.sh BUILD_DIR
#
#   /usr/bin/python3 -m venv --system-site-packages venv && venv/bin/pip install --no-build-isolation ./python
#
# Then, from another folder, the venv's Python imports the package with the
# library it bundled, and README's Python example runs as it stands: the
# pictures it writes are pcpconvert's (BUILD_DIR's) for the same files.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

install_command='/usr/bin/python3 -m venv --system-site-packages venv && venv/bin/pip install --no-build-isolation ./python'
grep -q -F -e "$install_command" README.md || { echo "README no longer says: $install_command" >&2; exit 1; }
# The first Python block of README's section "Python".
awk '/^## Python/ { section = 1; next } /^## / { section = 0 }
     section && /^```python$/ && !done { block = 1; next }
     block && /^```$/ { block = 0; done = 1; next }
     block { print }' README.md > "$work/example.py"
[ -s "$work/example.py" ] || { echo "README has no Python example under 'Python'" >&2; exit 1; }

echo "== a fresh clone of $(git rev-parse --short HEAD)"
git clone -q --no-checkout "$PWD" "$work/clone"
git -C "$work/clone" checkout -q --detach "$(git rev-parse HEAD)"
cd "$work/clone"

echo "== $install_command"
# Two compilers at once, as on CI's machine.
(export PIP_NO_INDEX=1 CMAKE_BUILD_PARALLEL_LEVEL=2; eval "$install_command") > "$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; echo "the install stopped" >&2; exit 1; }

site=$(venv/bin/python3 -c 'import sysconfig; print(sysconfig.get_path("platlib"))')
(cd "$work" && env -u PYTHONPATH -u PAIRCODED_LIBRARY -u LD_LIBRARY_PATH PYTHONDONTWRITEBYTECODE=1 \
    clone/venv/bin/python3 -c '
import sys, paircoded, paircoded._library
assert paircoded.__file__ == sys.argv[1] + "/paircoded/__init__.py", paircoded.__file__
loaded = [line.split()[-1] for line in open("/proc/self/maps") if "libpaircoded.so" in line][0]
assert loaded == sys.argv[1] + "/paircoded/libpaircoded.so.2", loaded
print("the venv imports", paircoded.__file__, "with the library it bundled")
' "$site")

echo "== README's example"
jpegs=(samples/*.jpg)
env -u PYTHONPATH -u PAIRCODED_LIBRARY venv/bin/python3 "$work/example.py"
for jpeg in "${jpegs[@]}"; do
    "$build/pcpconvert" "$jpeg" "$work/expected.pcp"
    cmp "${jpeg%.jpg}.pcp" "$work/expected.pcp"
done
echo "README's example converts ${#jpegs[@]} JPEG(s) to pcpconvert's bytes"
