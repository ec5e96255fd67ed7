#!/usr/bin/env bash
# Packs a built Calendar.exe and Calendar.chm for release into <out>:
#   Orvanta-Calendar-<version>-x64.zip  the program, the help, the user's read-me and the licence
#   Orvanta-Calendar-<version>-x64.msi  the per-user installer (make_msi.sh)
#   Orvanta.Calendar*.yaml              package-manager manifests (manifests.sh), when
#                                       ORVANTA_DOWNLOAD_BASE names where the two files will lie
#   SHA256SUMS                          the zip's and the installer's hashes
#   pack.sh <folder of Calendar.exe and Calendar.chm> <out folder>
# and prints the zip's path. The version is the exe's own: the file version of its version record.
# Unsigned, everything depends only on the files' contents: every entry and file has the same time
# (SOURCE_DATE_EPOCH when set, else the time of the checked-out commit), the same permissions, and
# no extra fields. With ORVANTA_SIGN_CERT and ORVANTA_SIGN_KEY (PEM files; ORVANTA_SIGN_PASSWORD
# when the key has one, ORVANTA_TIMESTAMP_URL for an RFC 3161 time-stamp server) the exe is signed
# before it is packed, and the installer after.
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
if [ -n "${ORVANTA_SIGN_CERT:-}${ORVANTA_SIGN_KEY:-}" ]; then
    [ -f "${ORVANTA_SIGN_CERT:-}" ] && [ -f "${ORVANTA_SIGN_KEY:-}" ] ||
        { echo "pack.sh: signing needs both ORVANTA_SIGN_CERT and ORVANTA_SIGN_KEY, as files" >&2; exit 1; }
    signing=1
fi
# Authenticode, SHA-256, with the product's name shown in the signature.
sign() {
    local options=(-certs "$ORVANTA_SIGN_CERT" -key "$ORVANTA_SIGN_KEY" -n "Orvanta Calendar" -h sha256)
    [ -n "${ORVANTA_SIGN_PASSWORD:-}" ] && options+=(-pass "$ORVANTA_SIGN_PASSWORD")
    [ -n "${ORVANTA_TIMESTAMP_URL:-}" ] && options+=(-ts "$ORVANTA_TIMESTAMP_URL")
    osslsigncode sign "${options[@]}" -in "$1" -out "$1.signed" >/dev/null && mv "$1.signed" "$1"
}
if [ -n "${signing:-}" ]; then sign "$stage/$name/Calendar.exe"; fi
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

rm -f "$out/$name.msi"
"$repo/tools/release/make_msi.sh" "$stage/$name" "$version" "$epoch" "$out/$name.msi"
if [ -n "${signing:-}" ]; then sign "$out/$name.msi"; fi

rm -f "$out"/Orvanta.Calendar*.yaml
if [ -n "${ORVANTA_DOWNLOAD_BASE:-}" ]; then
    "$repo/tools/release/manifests.sh" "$out" "$version" "$name.zip" "$name.msi"
else
    echo "pack.sh: ORVANTA_DOWNLOAD_BASE is not set: no package-manager manifests" >&2
fi
(cd "$out" && sha256sum "$name.zip" "$name.msi" > SHA256SUMS)
echo "$out/$name.zip"
