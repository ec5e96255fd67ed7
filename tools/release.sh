#!/usr/bin/env bash
# Builds Calendar.exe and Calendar.chm (release build, as the test command builds them) and writes
# into dist/ the zip (with a read-me and the licence), the per-user MSI, SHA256SUMS and, when
# ORVANTA_DOWNLOAD_BASE is set, the package-manager manifests (tools/release/pack.sh).
# Two unsigned runs from the same commit give the same bytes; SOURCE_DATE_EPOCH sets the times.
# ORVANTA_SIGN_CERT and ORVANTA_SIGN_KEY sign the exe and the MSI (README).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
install_missing_packages
build_all Calendar calendar_chm
archive=$("$REPO/tools/release/pack.sh" "$BUILD/bin" "$REPO/dist")
version_files=("${archive%.zip}".* "$REPO"/dist/Orvanta.Calendar*.yaml)
for f in "${version_files[@]}"; do [ -f "$f" ] && log "wrote $f"; done
log "$(cat "$REPO/dist/SHA256SUMS")"
