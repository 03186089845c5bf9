#!/usr/bin/env bash
# Checks the Windows zip as its user gets it:
#   tests/package/windows-zip.sh WINDOWS_BUILD_DIR LINUX_BUILD_DIR
#
# Builds the zip, checks its file list and its texts, unpacks it and types
# the commands of README.txt's cmd section into Wine's cmd in the unpacked
# folder. The commands are read from README.txt itself, so that the file and
# this check cannot drift apart. Each must end with status 0 and print no
# message, and what it prints and writes must equal what the Linux build's
# program gives from the same inputs.
set -euo pipefail
cd "$(dirname "$0")/../.."
source_dir=$PWD
windows=$(realpath "$1")
linux=$(realpath "$2")
wine_run=("$source_dir/cmake/wine-run.sh" "$windows/wine-prefix")
programs=(bmp2pcp pcpconvert pcpview)

fail() {
    echo "windows-zip: $*" >&2
    exit 1
}

cmake --build "$windows" --target package > /dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$windows/CMakeCache.txt")
name=bmp2pcp-$version-windows-x86_64
zip=$windows/$name.zip
[ -f "$zip" ] || fail "no $zip"

unzip -l "$zip"
expected=$(printf "$name/%s\n" bmp2pcp.exe pcpconvert.exe pcpview.exe README.txt LICENSE.txt \
    coffee.jpg coffee.bmp manual/bmp2pcp.txt manual/pcpconvert.txt manual/pcpview.txt | sort)
listed=$(unzip -Z1 "$zip" | grep -v '/$' | sort)
if [ "$listed" != "$expected" ]; then
    diff <(echo "$expected") <(echo "$listed") >&2 || true
    fail "the zip's files differ from the expected list (< expected, > in the zip)"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unzip -q "$zip" -d "$work/zip"
folder=$work/zip/$name

# Notepad shows CR LF line ends, and ASCII whatever the code page.
for text in "$folder"/*.txt "$folder"/manual/*.txt; do
    if LC_ALL=C grep -q -v $'\r$' "$text" || [ "$(tail -c 1 "$text" | od -An -c | tr -d ' ')" != '\n' ]; then
        fail "$(basename "$text"): a line that does not end in CR LF"
    fi
    if LC_ALL=C grep -q -P '[^\t\r\n\x20-\x7e]' "$text"; then
        fail "$(basename "$text"): a byte outside printable ASCII"
    fi
done
tr -d '\r' < "$folder/LICENSE.txt" | cmp - LICENSE || fail "LICENSE.txt is not the licence"

readme=$(tr -d '\r' < "$folder/README.txt")
# Every file README.txt points to is in the folder.
while read -r mentioned; do
    [ -f "$folder/${mentioned//\\//}" ] || fail "README.txt names $mentioned, which the zip lacks"
done < <(grep -o -E '[A-Za-z0-9_\\-]+\.txt' <<< "$readme" | sort -u)

# The indented lines of a section: its commands. A section starts at a
# title underlined with dashes.
commands_of() {
    awk -v wanted="$1" '
        /^-+$/ { section = previous }
        { previous = $0 }
        section == wanted && /^    [^ ]/ { sub(/^ +/, ""); print }' <<< "$readme"
}
mapfile -t typed < <(commands_of 'First steps in Command Prompt (cmd)')
mapfile -t powershell < <(commands_of 'First steps in PowerShell')
[ ${#typed[@]} -gt 0 ] || fail "README.txt has no commands for cmd"
# PowerShell's commands are cmd's, each program started from the current
# folder as PowerShell requires.
[ "$(printf '%s\n' "${powershell[@]}")" = "$(printf '.\\%s\n' "${typed[@]}")" ] ||
    fail "README.txt's PowerShell commands are not its cmd commands with .\\ before each"

for command in "${typed[@]}"; do
    read -r -a words <<< "$command"
    [[ " ${programs[*]} " == *" ${words[0]} "* ]] || fail "README.txt's command '$command' runs no program of the zip"
done

# Typed into cmd, each with its output kept and its status noted after it.
# Under load Wine's cmd now and then fails to start a program and reports it
# as unknown (status 9009); the programs never end with that status, so the
# session is typed again in a fresh copy of the folder.
for _ in 1 2 3; do
    rm -rf "$work/windows"
    cp -R "$folder" "$work/windows"
    for i in "${!typed[@]}"; do
        printf '%s > typed-%s.out 2> typed-%s.err\r\n> typed-%s.status echo %%errorlevel%%\r\n' "${typed[$i]}" "$i" "$i" "$i"
    done > "$work/typed.txt"
    # From a file: Wine's cmd reads only the first line of a pipe.
    (cd "$work/windows" && "${wine_run[@]}" cmd < "$work/typed.txt" > "$work/session.txt" 2>&1) ||
        fail "Wine's cmd failed: $(cat "$work/session.txt")"
    if ! cat "$work/windows"/typed-*.status | tr -d '\r ' | grep -q -x 9009; then
        break
    fi
    echo "windows-zip: cmd could not start a program; typing the commands again" >&2
done

# Each command again with the Linux build's program, in a copy of the zip's
# folder that holds what the commands before it wrote under Wine: the same
# inputs, so the same outputs, but for a JPEG picture: the Linux build
# decodes it at the smallest DCT scale that covers the picture's size, the
# Windows build in full through the system's decoder, and the best palette
# method sees the difference.
written=()
for i in "${!typed[@]}"; do
    command=${typed[$i]}
    [ -f "$work/windows/typed-$i.status" ] || fail "cmd did not run '$command': $(cat "$work/session.txt")"
    status=$(tr -d '\r ' < "$work/windows/typed-$i.status")
    [ "$status" = 0 ] || fail "cmd: '$command' ended with status $status: $(cat "$work/windows/typed-$i.err")"
    [ ! -s "$work/windows/typed-$i.err" ] || fail "cmd: '$command' printed: $(cat "$work/windows/typed-$i.err")"

    rm -rf "$work/linux"
    cp -R "$folder" "$work/linux"
    for file in "${written[@]}"; do
        cp "$work/windows/$file" "$work/linux/$file"
    done
    read -r -a words <<< "$command"
    outputs=()
    jpeg_input=no
    for word in "${words[@]:1}"; do
        if [[ $word == -* ]]; then
            continue
        elif [ -f "$work/linux/$word" ]; then
            [[ ${word,,} == *.jpg || ${word,,} == *.jpeg ]] && jpeg_input=yes
        else
            outputs+=("$word")
        fi
    done
    status=0
    (cd "$work/linux" && "$linux/${words[0]}" "${words[@]:1}" > "typed-$i.out" 2> "typed-$i.err") || status=$?
    [ $status -eq 0 ] || fail "Linux: '$command' ended with status $status: $(cat "$work/linux/typed-$i.err")"

    cmp -s "$work/linux/typed-$i.out" "$work/windows/typed-$i.out" ||
        fail "cmd: '$command' printed other text than on Linux"
    for file in "${outputs[@]}"; do
        [ -f "$work/windows/$file" ] || fail "cmd: '$command' left no $file"
        if [ "${words[0]}" = pcpconvert ] && [ $jpeg_input = yes ]; then
            # Still a picture that the viewer takes.
            "$linux/pcpview" --info "$work/windows/$file" > /dev/null ||
                fail "cmd: '$command' wrote a $file that the viewer refuses"
        else
            cmp "$work/linux/$file" "$work/windows/$file" || fail "cmd: '$command' wrote another $file than on Linux"
        fi
        written+=("$file")
    done
done
echo "Windows zip: files as listed; README.txt's ${#typed[@]} cmd commands work under Wine as on Linux"
