#!/usr/bin/env bash
# The package builder, built natively with the host compiler and as orvpack.exe
# under Wine, lays out the smallest package byte for byte: root directory D
# holding a.txt = "abc". The Windows build then lists it with the reader.
set -euo pipefail
build=$1
src=$2
work=$build/e2e-packager
rm -rf "$work"
mkdir -p "$work/in/D"
printf abc > "$work/in/D/a.txt"

# 76 bytes: data, entry of a.txt, table of D, entry of D, root table, marker.
expected=$work/expected.bin
printf 'abc'                                            >  "$expected"
printf '\0\0\0\0\3\0\0\0\0a.txt\5\0\0\0'                >> "$expected"
printf '\0\0\0\0\1\0\0\0'                               >> "$expected"
printf '\0\0\0\0\35\0\0\0\200D\1\0\0\0'                 >> "$expected"
printf '\0\0\0\0\1\0\0\0'                               >> "$expected"
printf 'This is a file list .\25\0\0\0'                 >> "$expected"
[ "$(stat -c %s "$expected")" = 76 ]

cmake -S "$src/tools/packager" -B "$work/native" -DCMAKE_BUILD_TYPE=Release -DDEPS_SOURCE_DIR="$build/_debsrc" >/dev/null
cmake --build "$work/native" -j2 >/dev/null
"$work/native/orvpack" --root D "$work/in/D" "$work/native.bin"
cmp "$expected" "$work/native.bin"

wine "$build/bin/orvpack.exe" --root D "$(winepath -w "$work/in/D")" "$(winepath -w "$work/wine.bin")"
cmp "$expected" "$work/wine.bin"
listing=$(wine "$build/bin/orvpack.exe" --list "$(winepath -w "$work/wine.bin")" | tr -d '\r')
echo "$listing"
grep -q '\\D\\a.txt$' <<<"$listing"
echo "packager reproduces the worked example"
