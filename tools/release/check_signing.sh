#!/usr/bin/env bash
# Signing the release, run by the test command: makes a throw-away self-signed code-signing
# certificate, packs the tested Calendar.exe and Calendar.chm (in <bin>) with it, and checks that
# - the exe in the zip and the one inside the MSI carry a valid signature by it, and without
#   the signature are the tested exe;
# - the MSI carries a valid signature by it;
# - SHA256SUMS names the signed files;
# - without a certificate nothing is signed, and half a certificate is refused.
#   check_signing.sh <bin> <work>
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/test_common.sh"
start_check "$1" "$2"
unset ORVANTA_SIGN_CERT ORVANTA_SIGN_KEY ORVANTA_SIGN_PASSWORD ORVANTA_TIMESTAMP_URL

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Orvanta test signing" \
    -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" \
    -keyout "$work/key.pem" -out "$work/cert.pem" >/dev/null 2>&1 || give_up "openssl made no certificate"

ORVANTA_SIGN_CERT="$work/cert.pem" ORVANTA_SIGN_KEY="$work/key.pem" \
    "$repo/tools/release/pack.sh" "$bin" "$work/signed" > "$work/pack.out" 2>&1 || { cat "$work/pack.out" >&2; give_up "pack.sh signing"; }
zip=$(ls "$work"/signed/*.zip)
msi=$(ls "$work"/signed/*.msi)
name=$(basename "$zip" .zip)
verify() { osslsigncode verify -CAfile "$work/cert.pem" -in "$1" > "$work/verify.out" 2>&1; }

unzip -q "$zip" -d "$work/unpacked" || fail "unzip"
exe="$work/unpacked/$name/Calendar.exe"
verify "$exe" || fail "the exe in the zip has no valid signature: $(grep -i -m1 -E 'fail|error' "$work/verify.out")"
osslsigncode remove-signature -in "$exe" -out "$work/unsigned.exe" >/dev/null 2>&1
cmp -s "$work/unsigned.exe" "$bin/Calendar.exe" || fail "the signed exe without its signature is not the tested exe"
msiextract -C "$work/extracted" "$msi" >/dev/null 2>&1 || fail "msiextract"
installed=$(find "$work/extracted" -name Calendar.exe | head -1)
cmp -s "$installed" "$exe" || fail "the exe inside the MSI is not the signed one of the zip"
verify "$msi" || fail "the MSI has no valid signature: $(grep -i -m1 -E 'fail|error' "$work/verify.out")"
(cd "$work/signed" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not name the signed files"

# Another certificate does not verify them: the check can fail.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Someone else" -addext "extendedKeyUsage=codeSigning" \
    -keyout "$work/other-key.pem" -out "$work/other-cert.pem" >/dev/null 2>&1
! osslsigncode verify -CAfile "$work/other-cert.pem" -in "$msi" >/dev/null 2>&1 || fail "another certificate verifies the MSI"

# Unsigned without a certificate; refused with half of one.
"$repo/tools/release/pack.sh" "$bin" "$work/unsigned" >/dev/null 2>&1 || fail "pack.sh unsigned"
unzip -q -o "$work/unsigned/$name.zip" -d "$work/unsigned-unpacked"
cmp -s "$work/unsigned-unpacked/$name/Calendar.exe" "$bin/Calendar.exe" || fail "without a certificate the exe changed"
! verify "$work/unsigned/$name.msi" || fail "without a certificate the MSI is signed"
ORVANTA_SIGN_CERT="$work/cert.pem" "$repo/tools/release/pack.sh" "$bin" "$work/half" >/dev/null 2>&1 &&
    fail "a certificate without a key was taken"

finish "signing: the exe and the MSI verify with the certificate they were signed with"
