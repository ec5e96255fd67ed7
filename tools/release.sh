#!/usr/bin/env bash
# Builds Calendar.exe and Calendar.chm (release build, as the test command builds them) and writes
# dist/Orvanta-Calendar-<version>-x64.zip with a read-me and the licence, and dist/SHA256SUMS.
# Two runs from the same commit give the same bytes; SOURCE_DATE_EPOCH sets the archive's times.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
install_missing_packages
build_all Calendar calendar_chm
archive=$("$REPO/tools/release/pack.sh" "$BUILD/bin" "$REPO/dist")
log "wrote $archive"
log "$(cat "$REPO/dist/SHA256SUMS")"
