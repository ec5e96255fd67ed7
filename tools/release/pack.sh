#!/usr/bin/env bash
# Packs a built Calendar.exe and Calendar.chm with the user's read-me and the licence into
# <out>/Orvanta-Calendar-<version>-x64.zip and writes <out>/SHA256SUMS beside it.
#   pack.sh <folder of Calendar.exe and Calendar.chm> <out folder>
# The version is the exe's own: the file version of its version record. The archive depends only
# on the files' contents: every entry has the same time (SOURCE_DATE_EPOCH when set, else the
# time of the checked-out commit), the same permissions, and no extra fields.
set -euo pipefail
bin=$1
out=$(mkdir -p "$2" && cd "$2" && pwd)
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
exe="$bin/Calendar.exe"

# The fixed part of the version record (VS_FIXEDFILEINFO): signature 0xFEEF04BD, structure
# version 1.0, then the file version as two 32-bit numbers, each the high word over the low.
version=$(perl -0777 -ne '
    my @found;
    push @found, $1 while /\xbd\x04\xef\xfe\x00\x00\x01\x00(.{8})/sg;
    die "pack.sh: no single version record in the exe\n" unless @found == 1;
    my ($ms_low, $ms_high, $ls_low, $ls_high) = unpack("v4", $found[0]);
    print "$ms_high.$ms_low.$ls_high.$ls_low";
' "$exe")
name="Orvanta-Calendar-$version-x64"

epoch=${SOURCE_DATE_EPOCH:-$(git -C "$repo" log -1 --format=%ct 2>/dev/null || echo 315532800)}
[ "$epoch" -lt 315532800 ] && epoch=315532800  # a zip cannot hold a time before 1980

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/$name"
cp "$exe" "$bin/Calendar.chm" "$stage/$name/"
# Notepad on older Windows shows a file with bare line feeds as one line.
sed 's/$/\r/' "$repo/help/readme.txt" > "$stage/$name/README.txt"
sed 's/$/\r/' "$repo/LICENSE" > "$stage/$name/LICENSE.txt"
chmod 644 "$stage/$name"/*
touch -d "@$epoch" "$stage/$name"/*

mkdir -p "$out"
rm -f "$out/$name.zip"
# -X: no extra fields (owner, access and change times); the order of the entries is this list's.
(cd "$stage" && TZ=UTC zip -X -D -9 -q "$out/$name.zip" \
    "$name/Calendar.exe" "$name/Calendar.chm" "$name/README.txt" "$name/LICENSE.txt")
(cd "$out" && sha256sum "$name.zip" > SHA256SUMS)
echo "$out/$name.zip"
