#!/usr/bin/env bash
# The release archive's check, run by the test command: packs the Calendar.exe and Calendar.chm
# the tests ran (in <bin>) twice into <work> and checks that
# - both runs give the same bytes, and the entries carry SOURCE_DATE_EPOCH as their time;
# - the archive holds exactly the program, the help, the read-me and the licence, in one folder
#   named with the exe's version, and the program and help are byte for byte the tested ones;
# - SHA256SUMS beside it names it and the installer, and matches; the installer is the same twice;
# - the exe has no link time in its header and no source or build paths inside, and the help
#   compiles to the same bytes twice.
#   check_archive.sh <bin> <work>
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/test_common.sh"
start_check "$1" "$2"  # SOURCE_DATE_EPOCH 1700000000: 2023-11-14 22:13:20 UTC
first=$("$repo/tools/release/pack.sh" "$bin" "$work/first") || give_up "pack.sh"
second=$("$repo/tools/release/pack.sh" "$bin" "$work/second") || give_up "pack.sh"
cmp -s "$first" "$second" || fail "two packings of the same files differ"

version=$(exe_version "$bin/Calendar.exe")
[ -n "$version" ] || fail "no FILEVERSION in the exe"
name="Orvanta-Calendar-$version-x64"
[ "$(basename "$first")" = "$name.zip" ] || fail "archive is named $(basename "$first"), expected $name.zip"

entries=$(unzip -Z1 "$first" | tr '\n' ' ')
expected="$name/Calendar.exe $name/Calendar.chm $name/README.txt $name/LICENSE.txt "
[ "$entries" = "$expected" ] || fail "entries are '$entries', expected '$expected'"
times=$(unzip -Z -T "$first" | awk '$1 ~ /^-/ {print $7}' | sort -u | tr '\n' ' ')
[ "$times" = "20231114.221320 " ] || fail "entry times are '$times', expected 20231114.221320"

unzip -q "$first" -d "$work/unpacked" || fail "unzip"
inside="$work/unpacked/$name"
cmp -s "$inside/Calendar.exe" "$bin/Calendar.exe" || fail "Calendar.exe in the archive is not the tested one"
cmp -s "$inside/Calendar.chm" "$bin/Calendar.chm" || fail "Calendar.chm in the archive is not the tested one"
cmp -s "$inside/README.txt" <(sed 's/$/\r/' "$repo/help/readme.txt") || fail "README.txt is not help/readme.txt with CRLF"
cmp -s "$inside/LICENSE.txt" <(sed 's/$/\r/' "$repo/LICENSE") || fail "LICENSE.txt is not LICENSE with CRLF"
grep -q "MIT License" "$inside/LICENSE.txt" || fail "LICENSE.txt is not the MIT licence"

(cd "$work/first" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match"
listed=$(cut -d' ' -f3 "$work/first/SHA256SUMS" | tr '\n' ' ')
[ "$listed" = "$name.zip $name.msi " ] || fail "SHA256SUMS names '$listed', expected the archive and the installer"
cmp -s "$work/first/$name.msi" "$work/second/$name.msi" || fail "two packings of the same files give different installers"

# The help compiler gives the same bytes for the same sources. Left to itself, it gives a few
# different files in a handful of runs; four runs make a chance match unlikely.
for run in 1 2 3 4; do
    mkdir -p "$work/chm$run"
    cp -r "$repo/help/chm/." "$work/chm$run/"
    (cd "$work/chm$run" && bash "$repo/help/compile_chm.sh" "$(command -v chmcmd)" >/dev/null 2>&1) ||
        fail "help/compile_chm.sh failed"
done
for run in 2 3 4; do
    cmp -s "$work/chm1/Calendar.chm" "$work/chm$run/Calendar.chm" || fail "compilation $run of the help differs from the first"
done

exe="$bin/Calendar.exe"
pe=$(od -An -tu4 -j 60 -N 4 "$exe" | tr -d ' ')
stamp=$(od -An -tu4 -j $((pe + 8)) -N 4 "$exe" | tr -d ' ')
[ "$stamp" = 0 ] || fail "the PE header holds a link time ($stamp)"
build=$(cd "$bin/.." && pwd)
for path in "$repo" "$build"; do
    ! LC_ALL=C grep -qaF "$path" "$exe" || fail "Calendar.exe holds the path $path"
done

finish "release archive $name.zip: as expected"
