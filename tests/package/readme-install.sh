#!/usr/bin/env bash
# README's install and uninstall, typed as README gives them, in a fresh
# clone of this repository's HEAD:
#   tests/package/readme-install.sh
#
#   cmake --workflow --preset programs          (the quick start's build)
#   cmake --install build --prefix PREFIX       (README: ~/.local)
#   xargs -d '\n' rm -f < build/install_manifest.txt
#
# The install must complete and list every file it wrote in
# build/install_manifest.txt; the recipe must then leave no file of it
# behind. The commands are taken from README itself, so that they cannot
# drift apart from what is tested.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

# The commands as README writes them.
readme_line() {
    grep -o -m 1 -F -e "$1" README.md || { echo "README no longer says: $1" >&2; exit 1; }
}
build_command=$(readme_line 'cmake --workflow --preset programs')
install_command=$(readme_line 'cmake --install build --prefix ~/.local')
uninstall_command=$(readme_line "xargs -d '\\n' rm -f < build/install_manifest.txt")

echo "== a fresh clone of $(git rev-parse --short HEAD)"
git clone -q --no-checkout "$root" "$work/clone"
git -C "$work/clone" checkout -q --detach "$(git rev-parse HEAD)"
cd "$work/clone"

echo "== $build_command"
eval "$build_command" > "$work/build.log" 2>&1 || { cat "$work/build.log" >&2; exit 1; }
./build/pcpconvert samples/coffee.jpg coffee.pcp
./build/pcpview coffee.pcp > /dev/null

echo "== ${install_command/\~\/.local/PREFIX}"
eval "${install_command/\~\/.local/\"\$prefix\"}" > "$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; echo "the install stopped" >&2; exit 1; }
[ -s build/install_manifest.txt ] || { echo "the install wrote no build/install_manifest.txt" >&2; exit 1; }
# Every file under the prefix is in the manifest, and every entry is there.
(cd "$prefix" && find . \( -type f -o -type l \) | sed "s|^\.|$prefix|" | sort) > "$work/installed.txt"
sort build/install_manifest.txt > "$work/manifest.txt"
if ! diff "$work/manifest.txt" "$work/installed.txt"; then
    echo "the manifest (<) and the files installed (>) differ" >&2
    exit 1
fi
for file in bin/bmp2pcp bin/pcpview bin/pcpconvert share/man/man1/pcpconvert.1.gz include/paircoded/paircoded.hpp \
            lib/libpcpcore.a lib/pkgconfig/pcpcore.pc; do
    grep -qxF "$prefix/$file" "$work/manifest.txt" || { echo "not installed: $file" >&2; exit 1; }
done
"$prefix/bin/pcpconvert" --palette reference samples/coffee.jpg "$work/installed.pcp"
echo "installed $(wc -l < "$work/manifest.txt") files"

echo "== $uninstall_command"
eval "$uninstall_command"
left=$(cd "$prefix" && find . \( -type f -o -type l \))
[ -z "$left" ] || { echo "left after the uninstall recipe:" >&2; echo "$left" >&2; exit 1; }
echo "every installed file is gone"
